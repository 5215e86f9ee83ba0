/*
 * Spends a page's PagePixels allowance only on whole, non-negative requests that fit; a refusal
 * spends nothing.
 */
#include "PixelBudget_p.h"

#include "PictureBound.h"

PixelBudget::PixelBudget()
    : m_left(PictureBound::PagePixels)
{
}

bool PixelBudget::take(qint64 pixels)
{
    if (pixels < 0 || pixels > m_left)
        return false;
    m_left -= pixels;
    return true;
}
