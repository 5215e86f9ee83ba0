#include "PageFetches_p.h"

#include "PanelFetch_p.h"
#include "PixelBudget_p.h"

PageFetches::PageFetches()
    : m_budget(std::make_shared<PixelBudget>())
{
}

std::shared_ptr<PanelFetch> PageFetches::find(const QUrl &url) const
{
    return m_fetches.value(url.adjusted(QUrl::RemoveFragment));
}

void PageFetches::add(const QUrl &url, const std::shared_ptr<PanelFetch> &fetch)
{
    m_fetches.insert(url.adjusted(QUrl::RemoveFragment), fetch);
}

void PageFetches::forget(const QUrl &url, const PanelFetch *fetch)
{
    const QUrl key = url.adjusted(QUrl::RemoveFragment);
    if (m_fetches.value(key).get() == fetch)
        m_fetches.remove(key);
}
