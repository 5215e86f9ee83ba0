/*
 * Maps each address, without its fragment, to a weak handle of its fetch, beside one pixel budget
 * for the page. Entries outlive their fetches until the table grows to m_dropAt and is swept.
 */
#include "PageFetches_p.h"

#include "PanelFetch_p.h"
#include "PixelBudget_p.h"

#include <algorithm>

PageFetches::PageFetches()
    : m_budget(std::make_shared<PixelBudget>())
{
}

std::shared_ptr<PanelFetch> PageFetches::find(const QUrl &url) const
{
    return m_fetches.value(url.adjusted(QUrl::RemoveFragment)).lock();
}

void PageFetches::add(const QUrl &url, const std::shared_ptr<PanelFetch> &fetch)
{
    m_fetches.insert(url.adjusted(QUrl::RemoveFragment), fetch);
    if (m_fetches.size() < m_dropAt)
        return;
    for (auto entry = m_fetches.begin(); entry != m_fetches.end();)
        entry = entry->expired() ? m_fetches.erase(entry) : std::next(entry);
    // With 70 entries left alive the next sweep waits for 140. With 20 alive it waits for 64.
    m_dropAt = std::max(64, 2 * m_fetches.size());
}

void PageFetches::forget(const QUrl &url, const PanelFetch *fetch)
{
    const QUrl key = url.adjusted(QUrl::RemoveFragment);
    // Removes only when the entry still holds this fetch, so a newer fetch of the same address
    // stays.
    if (m_fetches.value(key).lock().get() == fetch)
        m_fetches.remove(key);
}
