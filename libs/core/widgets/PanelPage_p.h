#pragma once

#include <QWebPage>

class BoundedNetworkManager;

// The page of a web panel. Its engine fetches through a BoundedNetworkManager, and its frames
// go to no address that manager would not fetch: the engine follows a redirect itself and
// decodes a "data:" target without asking the network access, so such a navigation is refused
// here, which ends the load as failed. Each navigation of its main frame starts the budget of
// pixels of the pictures anew (BoundedNetworkManager::startPage()). The engine's memory cache
// is off for every page of the process, so that every picture a page shows is fetched, and
// counted, for that page.
class PanelPage : public QWebPage
{
    Q_OBJECT

public:
    explicit PanelPage(QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                 NavigationType type) override;

private:
    BoundedNetworkManager *m_access;
};
