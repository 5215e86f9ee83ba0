#pragma once

#include "PanelBody_p.h"

#include <QFutureWatcher>
#include <QHash>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>

class PixelBudget;

// What a web panel's engine is given for one request, all at once: the real reply's address,
// status, reason, redirection target, headers and error, with the body PanelBody let through.
struct PanelAnswer
{
    QUrl url;
    QHash<int, QVariant> attributes;
    QList<QNetworkReply::RawHeaderPair> headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QByteArray body;
    // The body was a picture, rebuilt or refused; a rebuilt one's pixels.
    bool picture = false;
    qint64 pixels = 0;
    // The set the engine would have decoded an HTML page with as it came; empty for any other.
    QByteArray charset;
};

// One address fetched for a web panel's page. It takes the real reply's body whole (a body
// longer than sizeCap, which the real reply may finish with before its bounds see the last
// bytes, ends as one ended at its bounds), then has PanelBody check it and rebuild its
// pictures on the panels' decoding threads, off the window's thread, taking their pixels from
// the page's budget; answered() once the answer is ready. A body PanelBody refuses is
// answered as an address the panel does not fetch is (ContentAccessDenied, nothing but the
// address). The headers that would let the engine keep an answer for a later page
// (Cache-Control, Expires, Last-Modified, ETag) are left out; a rebuilt picture's answer says
// instead that it is not used again unasked: the engine asks for it once for each page, of any
// frame, that names it, and that page's pixels count it. (Kept fresh, a picture one frame's
// page fetched shows in another's, or in the frame's next page, uncounted once the first goes.)
//
// Lives on the thread of its manager; the real reply stays the manager's child, which may end
// it first. Owned by shared pointers (the page's fetches and the replies waiting for it):
// abandon() once none is left, then deleteLater().
class PanelFetch : public QObject
{
    Q_OBJECT

public:
    // inheritedCharset: the set a frame's page that names none inherits (PanelBody::check()).
    PanelFetch(QNetworkReply *real, qint64 sizeCap, std::shared_ptr<PixelBudget> budget,
               const QByteArray &inheritedCharset = QByteArray());
    ~PanelFetch() override;

    // A fetch for a page, owned as described above.
    static std::shared_ptr<PanelFetch> start(QNetworkReply *real, qint64 sizeCap, std::shared_ptr<PixelBudget> budget,
                                             const QByteArray &inheritedCharset = QByteArray());

    bool isAnswered() const { return m_answer.has_value(); }
    const PanelAnswer &answer() const { return *m_answer; }
    const std::shared_ptr<PixelBudget> &budget() const { return m_budget; }
    const QByteArray &inheritedCharset() const { return m_inheritedCharset; }
    // Ends the real reply and lets the check of its body stop at its next look at its flag,
    // on its own thread, without waiting for it: what it finds is dropped.
    void abandon();

signals:
    void answered();

private:
    void take();
    void complete();
    void checked();
    // Keeps what the real reply said besides its body, and lets it go.
    void keepMetadata();
    // The answer with the real reply's metadata and body, a picture's of its own content type.
    void answerWith(const QByteArray &body, const PanelBody::Checked &check);
    void answerRefused(QNetworkReply::NetworkError error, const QString &text, bool picture = false);

    QPointer<QNetworkReply> m_real;
    qint64 m_sizeCap;
    std::shared_ptr<PixelBudget> m_budget;
    QByteArray m_inheritedCharset;
    QByteArray m_body;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    QFutureWatcher<PanelBody::Checked> m_check;
    // The real reply's metadata, once it has finished.
    PanelAnswer m_metadata;
    std::optional<PanelAnswer> m_answer;
};
