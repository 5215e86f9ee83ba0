#include "BoundedNetworkManager_p.h"

#include "PageFetches_p.h"
#include "PanelFetch_p.h"
#include "PanelReply_p.h"
#include "PixelBudget_p.h"
#include "RefusedReply_p.h"
#include <core/services/WebCachePaths_p.h>

#include <base/ContentEncoding.h>
#include <base/WebAddress.h>

#include <QFileInfo>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>

namespace {

// Bytes the network layer may hold for a reply before the engine has taken them. Without it
// the network thread reads as fast as the host sends and queues it all, hundreds of MB before
// the progress that the cap is checked on arrives.
constexpr qint64 ReadBufferSize = 1024 * 1024;

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : url.scheme() == QLatin1String("http") ? 80 : -1);
}

// Whether the engine lets a page at url refer to the set of its parent's page at parentUrl: the
// same origin, and a local page, kept apart from the others, the same path.
bool sameOrigin(const QUrl &parentUrl, const QUrl &url)
{
    return parentUrl.scheme() == url.scheme() && parentUrl.host() == url.host() && portOf(parentUrl) == portOf(url)
           && (WebAddress::isWeb(url) || parentUrl.path() == url.path());
}

// The engine follows nine redirects of one load, and ends the load at the tenth with its own
// error page ("Redirection limit reached").
constexpr int EngineRedirects = 10;

// Whether the engine refuses to show answer in a frame inside the page of topUrl by the answer's
// X-Frame-Options, as it reads them: "deny", "sameorigin" for a page of another origin, or
// values that disagree; a value it does not know alone is ignored.
bool framingRefused(const PanelAnswer &answer, const QUrl &topUrl)
{
    enum Option { None, Deny, SameOrigin, AllowAll, Unknown };
    QByteArray options;
    for (const QNetworkReply::RawHeaderPair &header : answer.headers) {
        if (header.first.compare("X-Frame-Options", Qt::CaseInsensitive) == 0)
            options = header.second;
    }
    Option read = None;
    for (const QByteArray &value : options.split(',')) {
        if (value.isEmpty())
            continue;
        const QByteArray word = value.trimmed().toLower();
        const Option option = word == "deny"         ? Deny
                              : word == "sameorigin" ? SameOrigin
                              : word == "allowall"   ? AllowAll
                                                     : Unknown;
        if (read != None && read != option)
            return true;
        read = option;
    }
    return read == Deny || (read == SameOrigin && !sameOrigin(topUrl, answer.url));
}

// Whether the engine, given answer for a frame's page, keeps the page the frame shows: an
// answer of no content (204, 205), or, in a frame inside the panel's page (framed, at topUrl),
// one that forbids it that frame. Every other answer takes its place, one that failed too: the
// engine shows its own error page for a reply that failed (refused, closed or cut off, a body
// the panel refused), for an error without a body ("Not Found"), and for an answer it does not
// show (an attachment, a type it shows no page of: "Frame load interrupted by policy change").
bool leavesThePageShown(const PanelAnswer &answer, bool framed, const QUrl &topUrl)
{
    const int status = answer.attributes.value(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status == 204 || status == 205 || (framed && framingRefused(answer, topUrl));
}

} // namespace

BoundedNetworkManager::BoundedNetworkManager(qint64 sizeCap, int deadlineMs, QObject *parent)
    : QNetworkAccessManager(parent)
    , m_sizeCap(sizeCap)
    , m_deadline(deadlineMs)
    , m_page(std::make_shared<PageFetches>())
{
}

BoundedNetworkManager::~BoundedNetworkManager()
{
    for (const std::weak_ptr<PanelFetch> &made : qAsConst(m_fetches)) {
        if (const std::shared_ptr<PanelFetch> fetch = made.lock())
            fetch->abandon();
    }
}

void BoundedNetworkManager::startPage()
{
    m_page = std::make_shared<PageFetches>();
    m_unframed.clear();
    m_fetches.erase(std::remove_if(m_fetches.begin(), m_fetches.end(),
                                   [](const std::weak_ptr<PanelFetch> &fetch) { return fetch.expired(); }),
                    m_fetches.end());
    m_dropAt = std::max(64, 2 * m_fetches.size());
}

qint64 BoundedNetworkManager::pixelsLeft() const
{
    return m_page->budget()->left();
}

void BoundedNetworkManager::frameGoesTo(QObject *frame, const QUrl &url, QObject *inheritsFrom, const QObject *top)
{
    if (!m_frames.contains(frame))
        connect(frame, &QObject::destroyed, this, [this, frame] { m_frames.remove(frame); });
    FrameDocument &document = m_frames[frame];
    document.next = url.adjusted(QUrl::RemoveFragment);
    document.inheritsFrom = inheritsFrom;
    document.top = top;
    // The engine asks to go to a redirect's target as it follows it, within the same load.
    if (document.next != document.comingUrl)
        document.redirects = 0;
    ++document.navigation;
    // The engine stops a navigation that has not shown its page as the next one begins.
    document.coming.clear();
    document.comingUrl = document.next;
}

bool BoundedNetworkManager::isPageOf(const QObject *frame, const QUrl &url) const
{
    const auto document = m_frames.constFind(frame);
    return document != m_frames.cend() && !document->next.isEmpty() && document->next == url.adjusted(QUrl::RemoveFragment);
}

QByteArray BoundedNetworkManager::inheritedCharset(const QObject *frame, const QUrl &url) const
{
    const auto parent = m_frames.constFind(m_frames.value(frame).inheritsFrom);
    if (parent == m_frames.cend() || !sameOrigin(parent->url, url))
        return QByteArray();
    return parent->charset;
}

void BoundedNetworkManager::keepCharset(const QObject *frame, const std::shared_ptr<PanelFetch> &fetch)
{
    FrameDocument &document = m_frames[frame];
    document.next = QUrl();
    const auto keep = [this, frame, navigation = document.navigation](const PanelAnswer &answer) {
        const auto shown = m_frames.find(frame);
        if (shown != m_frames.end() && shown->navigation == navigation) {
            shown->url = answer.url;
            shown->charset = answer.charset;
        }
    };
    if (fetch->isAnswered())
        keep(fetch->answer());
    else
        connect(fetch.get(), &PanelFetch::answered, this, [keep, answered = fetch.get()] { keep(answered->answer()); });
}

void BoundedNetworkManager::hold(const QObject *frame, const QUrl &url, const std::shared_ptr<PanelFetch> &fetch,
                                 const std::shared_ptr<PixelBudget> &again)
{
    const auto keep = [&fetch, &again](Held &held) {
        held.insert(fetch);
        if (again)
            held.insert(again);
    };
    const auto document = m_frames.find(frame);
    if (document == m_frames.end()) {
        keep(m_unframed);
        return;
    }
    if (document->comingUrl.isEmpty() || document->comingUrl != url.adjusted(QUrl::RemoveFragment)) {
        keep(document->shown);
        return;
    }
    keep(document->coming);
    const auto shows = [this, frame, navigation = document->navigation](const PanelAnswer &answer) {
        const auto going = m_frames.find(frame);
        if (going == m_frames.end() || going->navigation != navigation)
            return;
        const QUrl target = answer.attributes.value(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (target.isValid() && ++going->redirects < EngineRedirects) {
            going->comingUrl = answer.url.resolved(target).adjusted(QUrl::RemoveFragment);
            return;
        }
        const bool pastTheRedirects = target.isValid();
        going->redirects = 0;
        const auto top = m_frames.constFind(going->top);
        // The engine shows what came in place of the frame's page, or its own error page.
        if (pastTheRedirects || !leavesThePageShown(answer, going->top != nullptr, top == m_frames.cend() ? QUrl() : top->url)) {
            going->shown = std::move(going->coming);
            going->coming.clear();
            going->comingUrl.clear();
        }
    };
    if (fetch->isAnswered())
        shows(fetch->answer());
    else
        connect(fetch.get(), &PanelFetch::answered, this, [shows, answered = fetch.get()] { shows(answered->answer()); });
}

QNetworkReply *BoundedNetworkManager::createRequest(Operation operation,
                                                    const QNetworkRequest &request,
                                                    QIODevice *outgoingData)
{
    if (!accepts(request.url()))
        return new RefusedReply(operation, request, this);
    const QUrl url = request.url();
    const bool get = operation == GetOperation;
    const QObject *const frame = request.originatingObject();
    const bool page = isPageOf(frame, url);
    const QByteArray inherited = page ? inheritedCharset(frame, url) : QByteArray();
    if (get) {
        std::shared_ptr<PanelFetch> fetch = m_page->find(url);
        if (fetch && fetch->inheritedCharset() == inherited) {
            if (page)
                keepCharset(frame, fetch);
            const auto again = std::make_shared<PixelBudget>(m_page->budget());
            hold(frame, url, fetch, again);
            return new PanelReply(std::move(fetch), operation, request, again, this);
        }
    }
    const std::shared_ptr<PanelFetch> fetch = PanelFetch::start(bounded(operation, request, outgoingData), m_sizeCap,
                                                                std::make_shared<PixelBudget>(m_page->budget()), inherited);
    m_fetches.append(fetch);
    if (m_fetches.size() >= m_dropAt) {
        m_fetches.erase(std::remove_if(m_fetches.begin(), m_fetches.end(),
                                       [](const std::weak_ptr<PanelFetch> &made) { return made.expired(); }),
                        m_fetches.end());
        m_dropAt = std::max(64, 2 * m_fetches.size());
    }
    if (page)
        keepCharset(frame, fetch);
    hold(frame, url, fetch);
    if (get) {
        m_page->add(url, fetch);
        // Only a picture's answer is found again.
        connect(fetch.get(), &PanelFetch::answered, this,
                [page = std::weak_ptr<PageFetches>(m_page), url, fetch = fetch.get()] {
                    const std::shared_ptr<PageFetches> fetches = page.lock();
                    if (fetches && !fetch->answer().picture)
                        fetches->forget(url, fetch);
                });
    }
    return new PanelReply(fetch, operation, request, nullptr, this);
}

QNetworkReply *BoundedNetworkManager::bounded(Operation operation, const QNetworkRequest &request,
                                              QIODevice *outgoingData)
{
    // Only HTTP reads the header.
    QNetworkRequest identity(request);
    identity.setRawHeader(ContentEncoding::AcceptHeader, ContentEncoding::Identity);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, identity, outgoingData);
    reply->setReadBufferSize(ReadBufferSize);
    const auto end = [reply] {
        if (reply->isRunning())
            reply->abort();
    };
    // At the headers, before the body is read.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, end] {
        if (ContentEncoding::isCompressed(reply->rawHeader(ContentEncoding::ReplyHeader)))
            end();
    });
    // The total is the declared length (-1 without one): a longer declared body ends at once.
    const qint64 cap = m_sizeCap;
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [end, cap](qint64 received, qint64 total) {
                if (received > cap || total > cap)
                    end();
            });
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    connect(deadline, &QTimer::timeout, reply, end);
    deadline->start(m_deadline);
    return reply;
}

bool BoundedNetworkManager::accepts(const QUrl &url)
{
    if (WebAddress::isWeb(url) || url.scheme() == QLatin1String("qrc"))
        return true;
    if (!url.isLocalFile())
        return false;
    // Where the file really is: a link inside the cache leads there.
    const QString cacheRoot = QFileInfo(WebCachePaths::root()).canonicalFilePath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !cacheRoot.isEmpty() && file.startsWith(cacheRoot + QLatin1Char('/'));
}
