#include "PanelPage_p.h"

#include <core/panels/BoundedNetworkManager_p.h>
#include <core/services/DownloadLimits.h>
#include <core/services/PictureBound.h>

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>

namespace {

// What the engine's memory holds of the pages shown: their pictures decoded, two panels' pages
// of pixels (4 bytes each); nothing of pages no longer shown.
constexpr int MemoryCapacity = int(2 * PictureBound::PagePixels * 4);

// Drops every resource from the engine's memory (turned off, which empties it, and on again);
// those a page still shows stay with that page.
void emptyEngineMemory()
{
    QWebSettings::setObjectCacheCapacities(0, 0, 0);
    QWebSettings::setObjectCacheCapacities(0, 0, MemoryCapacity);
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
    connect(mainFrame(), &QWebFrame::urlChanged, this, emptyEngineMemory);
    emptyEngineMemory();
}

bool PanelPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                        NavigationType type)
{
    if (!BoundedNetworkManager::accepts(request.url()) || !QWebPage::acceptNavigationRequest(frame, request, type))
        return false;
    // The main frame goes to a page of its own, with fetches and pixels of its own; the frames
    // inside a page share its own, each page of a frame giving back what it took once the
    // frame's next page shows.
    if (frame == mainFrame())
        m_access->startPage();
    m_access->frameGoesTo(frame, request.url(), inheritsFrom(frame), frame == mainFrame() ? nullptr : mainFrame());
    return true;
}

QWebFrame *PanelPage::inheritsFrom(QWebFrame *frame)
{
    // A frame in a sandbox that does not allow it the origin of its address has one of its own.
    const QWebElement owner = frame->ownerElement();
    if (owner.hasAttribute(QStringLiteral("sandbox"))) {
        const QStringList allowed =
            owner.attribute(QStringLiteral("sandbox")).toLower().split(QRegularExpression(QStringLiteral("[ \\t\\n\\f\\r]+")));
        if (!allowed.contains(QLatin1String("allow-same-origin")))
            return nullptr;
    }
    return frame->parentFrame();
}
