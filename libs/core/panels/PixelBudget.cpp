#include "PixelBudget_p.h"

#include <core/services/PictureBound.h>

PixelBudget::PixelBudget()
    : m_left(PictureBound::PagePixels)
{
}

bool PixelBudget::take(qint64 pixels)
{
    qint64 left = m_left.load();
    do {
        if (pixels < 0 || pixels > left)
            return false;
    } while (!m_left.compare_exchange_weak(left, left - pixels));
    return true;
}

void PixelBudget::giveBack(qint64 pixels)
{
    m_left += pixels;
}
