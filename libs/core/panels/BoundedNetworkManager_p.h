#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QUrl>
#include <QVector>

#include <memory>
#include <unordered_set>

class PageFetches;
class PanelFetch;
class PixelBudget;

// The network access of a web panel: every reply the engine asks for keeps to a byte cap and a
// deadline, as a download does. A reply that declares more, receives more or is still running
// at its deadline is aborted, which the engine takes as a failed load. Without this an endless
// page grows the process by gigabytes within a minute. Each request asks for the body as the
// host keeps it; a compressed reply is aborted at its headers (ContentEncoding).
// The engine gets each reply whole, once it has finished, and only what PanelBody lets through
// (PanelFetch, PanelReply): no picture but one the program decoded and wrote anew, no "data:"
// address but such a picture. The replies of one page share its fetches and one budget of
// pixels (PageFetches): each address the page names is fetched once, and each reply takes from
// the budget of the page it was asked for; startPage() begins the next page's. Within it, what
// a frame's page took goes back once the frame leaves that page: each fetch holds its pixels
// (a share of the page's budget) while the page of a frame that asked for it shows, and the
// page a frame goes to takes the place of the one it showed as the engine gets it (its answer,
// after any redirects, whatever it is but one of no content or one that forbids the frame: the
// engine shows its own error page in place of one that failed or that it does not show, and
// past its redirects' limit), or as the frame is destroyed. A fetch another
// frame's page still shows stays, fetched once. So a frame that navigates any number of times
// shows its pictures, and all the frames' pages together keep within one page's pixels.
// Destroying the manager cancels the checks of its fetches that still run, without waiting for
// them: each ends on its own thread and what it finds is dropped.
//
// A frame's page that names no set in its reply and declares none is decoded in the set the
// engine gives it: the one its parent frame's page was decoded in as it came, where the parent
// lets it inherit (frameGoesTo()) and their origins are the same (scheme, host and port; a local
// page's path too, local pages being kept apart); windows-1252 otherwise. The page the program
// writes names its set in its type, so the engine inherits nothing of what the program wrote.
//
// Besides web addresses it fetches only the panel's own local content: the program's
// resources ("qrc:") and files inside the web cache (its cached copies and their pictures),
// judged by where a file really is, links followed. Any other address (ftp, data, another
// local file …) gets a reply that fails at once. The engine asks here for the target of a
// redirect it follows too, except a "data:" one, which PanelPage refuses.
class BoundedNetworkManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    BoundedNetworkManager(qint64 sizeCap, int deadlineMs, QObject *parent = nullptr);
    ~BoundedNetworkManager() override;

    // What a panel fetches: web addresses, the program's resources and the existing files
    // whose canonical path lies inside the web cache's.
    static bool accepts(const QUrl &url);

    // The replies asked for from now on belong to the next page: the panel's main frame goes to
    // a page (the same one again too).
    void startPage();
    // What is left of the current page's pixels.
    qint64 pixelsLeft() const;
    // frame, one of the panel's page, goes to url; its page, where it names no set, inherits that
    // of the page of inheritsFrom (its parent frame; null for none). top: the panel's main frame,
    // which frame is inside (null for the main frame itself), whose page decides whether frame
    // may show a page that allows only frames of its own origin. The engine asks for the page
    // with frame as the request's originating object.
    void frameGoesTo(QObject *frame, const QUrl &url, QObject *inheritsFrom, const QObject *top);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    // What a page holds: its fetches, and the shares of pixels of the pictures it asked for again.
    using Held = std::unordered_set<std::shared_ptr<const void>>;

    // What a frame goes to and shows.
    struct FrameDocument
    {
        // The address of the page asked for next, until the engine asks for it; the frame whose
        // page's set it inherits.
        QUrl next;
        const QObject *inheritsFrom = nullptr;
        // The panel's main frame, for a frame inside it.
        const QObject *top = nullptr;
        // Counts the frame's navigations: only the answer of its last page is kept.
        quint64 navigation = 0;
        // Its page's address, and the set the engine decodes that page in as it came.
        QUrl url;
        QByteArray charset;
        // The fetches of the page it shows, and of the page it goes to until that one shows; the
        // address the engine asks for that page at, through its redirects.
        Held shown;
        Held coming;
        QUrl comingUrl;
        // The redirects the engine followed toward that page, in one load.
        int redirects = 0;
    };

    // The real reply, kept to its bounds.
    QNetworkReply *bounded(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData);
    // Whether a request of frame for url asks for the page the frame goes to.
    bool isPageOf(const QObject *frame, const QUrl &url) const;
    // The set frame's page at url inherits where its reply names none and it declares none;
    // empty for none.
    QByteArray inheritedCharset(const QObject *frame, const QUrl &url) const;
    // Keeps the set of the page fetch answers for frame, its last navigation's.
    void keepCharset(const QObject *frame, const std::shared_ptr<PanelFetch> &fetch);
    // Keeps fetch, asked for by frame at url, with the page of frame it belongs to: the page the
    // frame goes to, which takes the place of the one it shows once the engine gets it, or the
    // one it shows; the panel's page for a request of no frame it knows. again: the share a reply
    // for a fetch found again takes its pixels from, kept with it.
    void hold(const QObject *frame, const QUrl &url, const std::shared_ptr<PanelFetch> &fetch,
              const std::shared_ptr<PixelBudget> &again = nullptr);

    qint64 m_sizeCap;
    int m_deadline;
    std::shared_ptr<PageFetches> m_page;
    // The fetches of requests of no frame of the page, kept for the page's life.
    Held m_unframed;
    // Every fetch made, to be stopped at the end; those gone are dropped past m_dropAt.
    QVector<std::weak_ptr<PanelFetch>> m_fetches;
    int m_dropAt = 64;
    // The frames of the panel's page, each until it is destroyed.
    QHash<const QObject *, FrameDocument> m_frames;
};
