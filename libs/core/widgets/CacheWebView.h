#pragma once

#include <core/engine/kovcore_global.h>

#include <QString>
#include <QWebView>

#include <memory>

class CacheWebPage;

// The web view of the advertisement, help and account panels. After each good load of the
// page set with setPageUrl() it refreshes that page's disk cache in a background thread;
// when a load fails it shows the cached copy instead, once for the life of the view, and the
// program's own empty page (":/nopage.htm") when there is no copy (an address without a host,
// too) and after every later failure, never the engine's error page. Links
// open in the system web browser (http and https only, BrowserLink); where none starts, the
// message shows no address of a link on a page whose own address has a query, in its fragment
// too (a signed page's key may be in its links). The cached copy is local content that
// can neither read other local files through scripts nor reach remote addresses, and runs
// without plug-ins. Tab passes the view over until a page or its cached copy has loaded; the
// empty page takes no focus. Then Tab goes from the widget before the view straight to the
// page's first link, from link to link and on from the last to the widget after it (Shift+Tab
// the reverse), passing over a page without links; a focused link is ringed in the focus blue
// of the program's style sheet. Every reply a page loads keeps to the cap of a web cache file and
// the download deadline (DownloadLimits) and comes uncompressed; past either the load
// fails. A page reaches only web addresses and the panel's own local content (the program's
// resources, the web cache): a redirect elsewhere fails the load.
//
// Destroying the view aborts a running cache refresh, the download in progress too, and waits
// for its thread to end.
class KOVCORE_EXPORT CacheWebView : public QWebView
{
    Q_OBJECT

public:
    explicit CacheWebView(QWidget *parent = nullptr);
    ~CacheWebView() override;

    // Loads url; an empty url changes nothing, an address the panel does not fetch (neither a
    // web address nor its own local content) fails as a load does. The cache folder of the
    // caller is not used: every view caches under the one folder "cache" beside the program
    // folder.
    void setPageUrl(const QString &url, const QString &folder);
    // The address last given to setPageUrl(), whatever the view shows.
    QString pageUrl() const { return m_pageUrl; }
    // Loads the cached copy of the current page, or the program's own empty page.
    void displayCacheFile();
    // Loads the program's own empty page: a panel whose page was the signed-off user's shows
    // it when there is no page for nobody.
    void showEmptyPage();

protected:
    void focusInEvent(QFocusEvent *event) override;

private slots:
    void onLinkClicked(const QUrl &url);
    // The view takes the focus only while it shows a page that loaded.
    void updateFocusPolicy(bool ok);
    void onWebViewFinished(bool ok);
    void onCacheRefreshed();

private:
    // Loads url with the panel's page and settings; links clicked go to onLinkClicked() by links.
    void loadPanelPage(const QUrl &url, QWebPage::LinkDelegationPolicy links);
    void startCacheRefresh();

    QString m_pageUrl;
    std::unique_ptr<CacheWebPage> m_cachePage;
    bool m_cacheShown = false;
    // A failed load's cached copy (or empty page) waits for the event loop.
    bool m_fallbackPending = false;
    // A good load came while the cache thread was still busy with an earlier one.
    bool m_refreshPending = false;
    // The view shows its PanelPage.
    bool m_panelPageSet = false;
    // QWebView's own focus policy, the view's while it shows a page.
    Qt::FocusPolicy m_pageFocusPolicy;
};
