#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

// What is left of the pixels a web panel may decode for one page (PictureBound::pagePixels(),
// read as the page begins). Each frame of each picture the page's replies bring, from the
// network, from a cached copy or as a "data:" address in a page or style sheet, takes its area
// as it is decoded; a frame that does not fit in what is left is not decoded. Without it a page
// of many pictures within PictureBound, each admitted on its own, decodes to gigabytes. The
// pictures of a page are decoded on threads of their own: take() and giveBack() may be called
// from any thread.
//
// A share of a page's budget (made with the page's) takes from it and keeps count of what it
// holds, which goes back to the page's as the share is destroyed: one fetch's pictures, given
// back once no page of a frame uses the fetch any more, whichever thread lets it go last.
class PixelBudget
{
public:
    // A page's whole budget.
    PixelBudget();
    // A share of page's.
    explicit PixelBudget(std::shared_ptr<PixelBudget> page);
    virtual ~PixelBudget();

    PixelBudget(const PixelBudget &) = delete;
    PixelBudget &operator=(const PixelBudget &) = delete;

    // Takes pixels when they fit in what is left; false, taking nothing, when they do not.
    // (Virtual for a test that watches what a picture's decoding takes.)
    virtual bool take(qint64 pixels);
    // Gives back pixels taken for a picture that is not shown after all.
    void giveBack(qint64 pixels);
    // What is left of the page's pixels.
    qint64 left() const { return m_page ? m_page->left() : m_left.load(); }

private:
    const std::shared_ptr<PixelBudget> m_page;
    // What is left of a page's budget.
    std::atomic<qint64> m_left;
    // What a share holds of its page's.
    std::atomic<qint64> m_held{0};
};
