#pragma once

#include <QHash>
#include <QUrl>

#include <memory>

class PanelFetch;
class PixelBudget;

// The fetches of one page of a web panel by address, and the pixels of its pictures
// (PixelBudget). A page that names an address many times has it fetched, decoded and counted
// once: a request for an address the page fetches already waits for that fetch. A fetch is
// found while it lives: what the pages of the panel's frames show hold it (a picture's for as
// long as one of them shows it), so that a frame's page that goes gives back its pictures. A
// fetch that is no picture is forgotten once answered, so that a frame that loads its page
// again gets it anew. Nothing of a page outlives it but what its replies hold.
class PageFetches
{
public:
    PageFetches();

    const std::shared_ptr<PixelBudget> &budget() const { return m_budget; }
    // The page's fetch of url, or none.
    std::shared_ptr<PanelFetch> find(const QUrl &url) const;
    void add(const QUrl &url, const std::shared_ptr<PanelFetch> &fetch);
    // Forgets fetch, the page's fetch of url.
    void forget(const QUrl &url, const PanelFetch *fetch);

private:
    std::shared_ptr<PixelBudget> m_budget;
    QHash<QUrl, std::weak_ptr<PanelFetch>> m_fetches;
    // The entries past which those of fetches gone are dropped: the table stays within twice
    // the fetches alive, however often the frames navigate.
    int m_dropAt = 64;
};
