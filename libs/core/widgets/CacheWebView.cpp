#include "CacheWebView.h"

#include "BrowserLink.h"
#include "PanelPage_p.h"

#include <core/panels/BoundedNetworkManager_p.h>
#include <core/services/CacheWebPage_p.h>
#include <core/services/WebCachePaths_p.h>

#include <base/DebugLine.h>

#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace {

const char kEmptyPage[] = "qrc:/nopage.htm";

// A focused link is ringed in the focus blue of the program's style sheet (7 : 1 on white; the
// engine's own dotted ring is faint), over whatever the page says; an outline changes no size.
// The engine reads a style sheet in this one form of address at once, without a load.
const char kLinkFocusStyle[] = "a:focus { outline: 2px solid #245a98 !important; }";
const char kStyleSheetAddress[] = "data:text/css;charset=utf-8;base64,";

} // namespace

CacheWebView::CacheWebView(QWidget *parent)
    : QWebView(parent)
    , m_pageFocusPolicy(focusPolicy())
{
    setAcceptDrops(false);
    // Empty, or showing the program's empty page, the panel shows nothing a key could reach:
    // Tab passes it over until a page of its own (or its cached copy) has loaded.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QWebView::loadFinished, this, &CacheWebView::updateFocusPolicy);
    connect(this, &QWebView::linkClicked, this, &CacheWebView::onLinkClicked);
}

CacheWebView::~CacheWebView()
{
    // The base destructor ends a load still in progress with loadFinished(false); by then
    // this view's members are gone, so its cache fallback must not run.
    disconnect(this, &QWebView::loadFinished, this, &CacheWebView::onWebViewFinished);
    disconnect(this, &QWebView::loadFinished, this, &CacheWebView::updateFocusPolicy);
    if (m_cachePage) {
        m_cachePage->abort();
        m_cachePage->wait();
        m_cachePage.reset();
    }
    DebugLine::write(QStringLiteral("CacheWebView Destroyed."));
}

void CacheWebView::setPageUrl(const QString &url, const QString &folder)
{
    Q_UNUSED(folder)
    if (url.isEmpty())
        return;
    m_pageUrl = url;
    // A cached copy still waiting to load gives way to the new page.
    m_fallbackPending = false;
    // A load still running (the empty page, an earlier address) ends as failed when this one
    // starts. Stopped unwatched, that end is no failure of this page, which would show the
    // cache in its place for good.
    disconnect(this, &QWebView::loadFinished, this, &CacheWebView::onWebViewFinished);
    stop();
    connect(this, &QWebView::loadFinished, this, &CacheWebView::onWebViewFinished);
    // The page would refuse an address the panel does not fetch without a word: it fails as a
    // load would.
    if (!BoundedNetworkManager::accepts(QUrl(url))) {
        onWebViewFinished(false);
        return;
    }
    loadPanelPage(QUrl(url), QWebPage::DelegateExternalLinks);
}

void CacheWebView::displayCacheFile()
{
    const QFileInfo cached(WebCachePaths::pageFile(WebCachePaths::root(), m_pageUrl));
    if (!cached.isFile()) {
        showEmptyPage();
        return;
    }
    // Every link click of the copy, local ones too, stays out of the view.
    loadPanelPage(QUrl::fromLocalFile(QDir::cleanPath(cached.absoluteFilePath())),
                  QWebPage::DelegateAllLinks);
}

void CacheWebView::showEmptyPage()
{
    loadPanelPage(QUrl(QString::fromLatin1(kEmptyPage)), QWebPage::DelegateAllLinks);
}

void CacheWebView::loadPanelPage(const QUrl &url, QWebPage::LinkDelegationPolicy links)
{
    // The panel's page keeps each reply to the bounds of a download and goes to no other
    // address. Set once, before the engine fetches anything: it cannot change its access
    // afterwards.
    if (!m_panelPageSet) {
        setPage(new PanelPage(this));
        m_panelPageSet = true;
    }
    page()->setLinkDelegationPolicy(links);
    // The panels show pages fetched over plain HTTP in an engine without security support:
    // nothing of a page runs, neither script nor plug-in nor WebGL, and a page served from disk
    // (the cached copy) reaches neither other local files nor the network. Set with each load,
    // not at construction: touching the settings starts the engine, which a view that never
    // loads a page does without.
    QWebSettings *panel = settings();
    panel->setAttribute(QWebSettings::JavascriptEnabled, false);
    panel->setAttribute(QWebSettings::WebGLEnabled, false);
    panel->setAttribute(QWebSettings::PluginsEnabled, false);
    panel->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    panel->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    panel->setUserStyleSheetUrl(QUrl(QString::fromLatin1(kStyleSheetAddress)
                                     + QString::fromLatin1(QByteArray(kLinkFocusStyle).toBase64())));
    load(url);
}

void CacheWebView::focusInEvent(QFocusEvent *event)
{
    QWebView::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
        return;
    const bool forward = reason == Qt::TabFocusReason;
    // The engine would go on from a link a click left focused: its focus runs out past the
    // page's end first.
    if (!page()->mainFrame()->findFirstElement(QStringLiteral(":focus")).isNull()) {
        while (page()->focusNextPrevChild(forward)) {
        }
    }
    // Tab lands on the first link (Shift+Tab on the last), not on the view around them; a page
    // without one is no stop.
    if (!page()->focusNextPrevChild(forward))
        QWidget::focusNextPrevChild(forward);
}

void CacheWebView::updateFocusPolicy(bool ok)
{
    const bool showsPage = ok && url() != QUrl(QString::fromLatin1(kEmptyPage));
    setFocusPolicy(showsPage ? m_pageFocusPolicy : Qt::NoFocus);
}

void CacheWebView::onLinkClicked(const QUrl &url)
{
    // A signed page's address carries the sign-on's key in its query, which the page may hand
    // on in its links: a link on a page whose own address has a query is never shown. The signed
    // query follows the configured address, behind its "#" where the page routes in its fragment.
    const QUrl page(m_pageUrl);
    const bool signedPage = page.hasQuery() || page.fragment().contains(QLatin1Char('?'));
    const BrowserLink::Address address = signedPage ? BrowserLink::Address::Hidden : BrowserLink::Address::Shown;
    BrowserLink::open(this, url, address);
}

void CacheWebView::onWebViewFinished(bool ok)
{
    disconnect(this, &QWebView::loadFinished, this, &CacheWebView::onWebViewFinished);
    if (!ok) {
        // A load the page refuses ends inside the engine's own call, where a load started
        // would not report its end: the copy loads once the engine is back in the event loop.
        // Only the first failure shows the copy; a later one shows the empty page, since the
        // engine's error page names the failed address (a signed one carries the user's key).
        m_fallbackPending = true;
        QMetaObject::invokeMethod(this, [this] {
            if (!m_fallbackPending)
                return;
            m_fallbackPending = false;
            if (m_cacheShown) {
                showEmptyPage();
                return;
            }
            m_cacheShown = true;
            displayCacheFile();
        }, Qt::QueuedConnection);
        return;
    }
    if (m_cacheShown)
        return;
    if (!m_cachePage) {
        m_cachePage = std::make_unique<CacheWebPage>(m_pageUrl, WebCachePaths::root());
        connect(m_cachePage.get(), &QThread::finished, this, &CacheWebView::onCacheRefreshed);
    }
    if (m_cachePage->isRunning())
        m_refreshPending = true;
    else
        startCacheRefresh();
}

void CacheWebView::onCacheRefreshed()
{
    if (!m_refreshPending)
        return;
    m_refreshPending = false;
    startCacheRefresh();
}

void CacheWebView::startCacheRefresh()
{
    m_cachePage->setPageUrl(m_pageUrl);
    m_cachePage->start();
}
