/*
 * A page's budget counts down atomically, while a share passes each take and give-back on to its
 * page and hands back what it still holds when destroyed.
 */
#include "PixelBudget_p.h"

#include <core/services/PictureBound.h>

PixelBudget::PixelBudget()
    : m_left(PictureBound::pagePixels())
{
}

PixelBudget::PixelBudget(std::shared_ptr<PixelBudget> page)
    : m_page(std::move(page))
    , m_left(0)
{
}

PixelBudget::~PixelBudget()
{
    if (m_page)
        m_page->giveBack(m_held);
}

bool PixelBudget::take(qint64 pixels)
{
    if (m_page) {
        if (!m_page->take(pixels))
            return false;
        m_held += pixels;
        return true;
    }
    qint64 left = m_left.load();
    // On failure compare_exchange_weak reloads left, so the fit test runs again against the
    // current value before anything is taken.
    do {
        if (pixels < 0 || pixels > left)
            return false;
    } while (!m_left.compare_exchange_weak(left, left - pixels));
    return true;
}

void PixelBudget::giveBack(qint64 pixels)
{
    if (m_page) {
        m_held -= pixels;
        m_page->giveBack(pixels);
        return;
    }
    m_left += pixels;
}
