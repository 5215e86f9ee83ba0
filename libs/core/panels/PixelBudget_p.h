#pragma once

#include <QtGlobal>

#include <atomic>

// What is left of the pixels a web panel may decode for one page (PictureBound::PagePixels).
// Each frame of each picture the page's replies bring, from the network, from a cached copy or
// as a "data:" address in a page or style sheet, takes its area as it is decoded; a frame that
// does not fit in what is left is not decoded. Without it a page of many pictures within
// PictureBound, each admitted on its own, decodes to gigabytes. The pictures of a page are
// decoded on threads of their own: take() and giveBack() may be called from any thread.
class PixelBudget
{
public:
    PixelBudget();

    // Takes pixels when they fit in what is left; false, taking nothing, when they do not.
    bool take(qint64 pixels);
    // Gives back pixels taken for a picture that is not shown after all.
    void giveBack(qint64 pixels);
    qint64 left() const { return m_left; }

private:
    std::atomic<qint64> m_left;
};
