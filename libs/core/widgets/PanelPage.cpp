#include "PanelPage_p.h"

#include <core/services/BoundedNetworkManager_p.h>
#include <core/services/DownloadLimits.h>

#include <QNetworkRequest>

PanelPage::PanelPage(QObject *parent)
    : QWebPage(parent)
{
    // Each reply the page asks for, the page itself and every picture or style sheet, keeps to
    // the cap of a file of the web cache and the download deadline.
    setNetworkAccessManager(new BoundedNetworkManager(DownloadLimits::webFileCap(),
                                                      DownloadLimits::fileDeadline(), this));
}

bool PanelPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                        NavigationType type)
{
    if (!BoundedNetworkManager::accepts(request.url()))
        return false;
    return QWebPage::acceptNavigationRequest(frame, request, type);
}
