#include "PanelPage_p.h"

#include <core/services/BoundedNetworkManager_p.h>
#include <core/services/DownloadLimits.h>
#include <core/services/PictureBound.h>

#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebSettings>

namespace {

// What the engine's memory holds of the pages shown: their pictures decoded, two panels' pages
// of pixels (4 bytes each); and as much again of pictures no page shows any more, those kept
// for the next page among them, until that page has loaded. Past its room for those, the engine
// drops their decoded pixels first, and would decode the kept ones again.
constexpr int MemoryCapacity = int(2 * PictureBound::PagePixels * 4);
constexpr int TotalCapacity = 2 * MemoryCapacity;

// Drops every resource no page shows from the engine's memory (no room for them, then room
// again); those a page still shows stay with that page.
void emptyEngineMemory()
{
    QWebSettings::setObjectCacheCapacities(0, 0, TotalCapacity);
    QWebSettings::setObjectCacheCapacities(0, TotalCapacity, TotalCapacity);
}

} // namespace

PanelPage::PanelPage(QObject *parent)
    : QWebPage(parent)
{
    // Each reply the page asks for, the page itself and every picture or style sheet, keeps to
    // the cap of a file of the web cache and the download deadline.
    m_access = new BoundedNetworkManager(DownloadLimits::webFileCap(), DownloadLimits::fileDeadline(), this);
    setNetworkAccessManager(m_access);
    // The new page of the main frame takes its place: the page before loads nothing more, and
    // the new one has loaded nothing yet.
    connect(mainFrame(), &QWebFrame::urlChanged, this, [this] {
        if (!m_access->keepsPictures())
            emptyEngineMemory();
    });
    // What the page before left and the new one does not show goes once it has loaded.
    connect(this, &QWebPage::loadFinished, this, emptyEngineMemory);
    emptyEngineMemory();
}

bool PanelPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                        NavigationType type)
{
    if (!BoundedNetworkManager::accepts(request.url()) || !QWebPage::acceptNavigationRequest(frame, request, type))
        return false;
    // The main frame goes to a page of its own, with fetches and pixels of its own; the frames
    // inside a page share its own.
    if (frame == mainFrame())
        m_access->startPage(request.url());
    return true;
}
