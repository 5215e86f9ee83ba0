#pragma once

#include <QtGlobal>

// What is left of the pixels a web panel's engine may decode for one page
// (PictureBound::PagePixels). Each picture the page's replies bring, from the network, from a
// cached copy or as a "data:" address in a page or style sheet, takes its frames times its
// area; one that does not fit in what is left is refused and takes nothing. Without it a page
// of many pictures within PictureBound, each admitted on its own, decodes to gigabytes.
class PixelBudget
{
public:
    PixelBudget();

    // Takes pixels when they fit in what is left; false, taking nothing, when they do not.
    bool take(qint64 pixels);

private:
    qint64 m_left;
};
