#include "PanelPage_p.h"

#include <core/services/BoundedNetworkManager_p.h>
#include <core/services/DownloadLimits.h>

#include <QNetworkRequest>
#include <QWebSettings>

PanelPage::PanelPage(QObject *parent)
    : QWebPage(parent)
{
    // Each reply the page asks for, the page itself and every picture or style sheet, keeps to
    // the cap of a file of the web cache and the download deadline.
    m_access = new BoundedNetworkManager(DownloadLimits::webFileCap(), DownloadLimits::fileDeadline(), this);
    setNetworkAccessManager(m_access);
    // The engine keeps no resource in its memory for later pages: it would show their pictures
    // again without asking (local ones, which carry no freshness, above all), decoded outside
    // the pixels of the page that shows them. Every picture a page shows is fetched, and
    // counted, for it.
    QWebSettings::setObjectCacheCapacities(0, 0, 0);
}

bool PanelPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                        NavigationType type)
{
    if (!BoundedNetworkManager::accepts(request.url()) || !QWebPage::acceptNavigationRequest(frame, request, type))
        return false;
    // The main frame goes to a page of its own, with pixels of its own for its pictures; the
    // frames inside a page share its pixels.
    if (frame == mainFrame())
        m_access->startPage();
    return true;
}
