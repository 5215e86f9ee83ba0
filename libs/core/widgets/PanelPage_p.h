#pragma once

#include <QWebPage>

class BoundedNetworkManager;

// The page of a web panel. Its engine fetches through a BoundedNetworkManager, and its frames
// go to no address that manager would not fetch: the engine follows a redirect itself and
// decodes a "data:" target without asking the network access, so such a navigation is refused
// here, which ends the load as failed. Each navigation of its main frame starts the page's
// fetches and pixels anew (BoundedNetworkManager::startPage()); each navigation of a frame tells
// the network access which frame's set its page inherits where it names none (its parent's,
// unless a sandbox gives it an origin of its own) and that the frame's next page comes, which
// takes the place of the page the frame shows, and of what that page took, once it shows
// (BoundedNetworkManager::frameGoesTo()).
//
// The engine's memory keeps what a page loaded while the page shows, so that a picture it names
// many times is asked for and decoded once; as a page of the main frame begins, the memory of
// every panel is emptied, so that nothing a page decoded is shown by the next without being
// asked for, and counted, again (a cached copy's local pictures, which carry no freshness,
// above all). What a page still shows stays with it.
class PanelPage : public QWebPage
{
    Q_OBJECT

public:
    explicit PanelPage(QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                 NavigationType type) override;

private:
    // The frame whose page's set the page frame goes to inherits where it names none; null for none.
    static QWebFrame *inheritsFrom(QWebFrame *frame);

    BoundedNetworkManager *m_access;
};
