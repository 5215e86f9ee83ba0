#include "PanelFetch_p.h"

#include "DecodingThreads_p.h"
#include "PixelBudget_p.h"
#include <core/services/WebCachePaths_p.h>

#include <QMimeDatabase>

namespace {

// The headers by which the engine would keep a reply and take it again for a later load of the
// panel without asking (fresh for a time, or confirmed unchanged by its host): that load's
// pictures, decoded already, would escape its own page's pixels.
bool keepsForLater(const QByteArray &header)
{
    for (const char *name : {"Cache-Control", "Expires", "Last-Modified", "ETag"}) {
        if (header.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The type of a reply, as the engine takes it: a local file's, which names none, is the one kept
// beside it (a cached page's reply's, its character set with it), else the one its name's
// extension gives; none (read as XML) for an unknown one.
QByteArray contentTypeOf(const QNetworkReply &reply)
{
    const QByteArray named = reply.rawHeader("Content-Type");
    if (!named.isEmpty() || !reply.url().isLocalFile())
        return named;
    const QByteArray kept = WebCachePaths::keptType(reply.url().toLocalFile());
    if (!kept.isEmpty())
        return kept;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(reply.url().toLocalFile(), QMimeDatabase::MatchExtension);
    return type.isDefault() ? QByteArray() : type.name().toLatin1();
}

} // namespace

PanelFetch::PanelFetch(QNetworkReply *real, qint64 sizeCap, std::shared_ptr<PixelBudget> budget,
                       const QByteArray &inheritedCharset)
    : m_real(real)
    , m_sizeCap(sizeCap)
    , m_budget(std::move(budget))
    , m_inheritedCharset(inheritedCharset)
    , m_cancelled(std::make_shared<std::atomic_bool>(false))
{
    connect(real, &QNetworkReply::readyRead, this, &PanelFetch::take);
    connect(real, &QNetworkReply::finished, this, &PanelFetch::complete);
    connect(&m_check, &QFutureWatcher<PanelBody::Checked>::finished, this, &PanelFetch::checked);
}

PanelFetch::~PanelFetch()
{
    abandon();
}

std::shared_ptr<PanelFetch> PanelFetch::start(QNetworkReply *real, qint64 sizeCap, std::shared_ptr<PixelBudget> budget,
                                              const QByteArray &inheritedCharset)
{
    // Deleted later: the last holder may let go while the fetch emits.
    return std::shared_ptr<PanelFetch>(new PanelFetch(real, sizeCap, std::move(budget), inheritedCharset), [](PanelFetch *fetch) {
        fetch->abandon();
        fetch->deleteLater();
    });
}

void PanelFetch::abandon()
{
    *m_cancelled = true;
    if (m_real) {
        m_real->disconnect(this);
        m_real->abort();
        m_real->deleteLater();
    }
}

void PanelFetch::take()
{
    m_body += m_real->readAll();
}

void PanelFetch::complete()
{
    take();
    const QNetworkReply::NetworkError error = m_real->error();
    const QByteArray contentType = contentTypeOf(*m_real);
    keepMetadata();
    // A reply ended at its bounds, or cut off, has no whole body to give.
    if (error == QNetworkReply::OperationCanceledError) {
        answerWith(QByteArray(), PanelBody::Checked());
        return;
    }
    // The network layer reports progress at most every 100 ms and marks the reply finished
    // before its last report: a body that arrives in one burst can finish past the cap.
    if (m_body.size() > m_sizeCap) {
        m_body.clear();
        answerRefused(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
        return;
    }
    m_check.setFuture(DecodingThreads::run(m_cancelled, [body = m_body, contentType, budget = m_budget,
                                                         cancelled = m_cancelled, sizeCap = m_sizeCap,
                                                         inherited = m_inheritedCharset] {
        return PanelBody::check(body, contentType, *budget, *cancelled, sizeCap, inherited);
    }));
    m_body.clear();
}

void PanelFetch::keepMetadata()
{
    m_metadata.url = m_real->url();
    for (int code = 0; code < QNetworkRequest::User; ++code) {
        const QVariant value = m_real->attribute(QNetworkRequest::Attribute(code));
        if (value.isValid())
            m_metadata.attributes.insert(code, value);
    }
    m_metadata.headers = m_real->rawHeaderPairs();
    m_metadata.error = m_real->error();
    m_metadata.errorString = m_real->errorString();
    m_real->disconnect(this);
    m_real->deleteLater();
    m_real = nullptr;
}

void PanelFetch::checked()
{
    const PanelBody::Checked check = m_check.result();
    if (check.body)
        answerWith(*check.body, check);
    else
        answerRefused(QNetworkReply::ContentAccessDenied, QStringLiteral("Content refused"), check.picture);
}

void PanelFetch::answerWith(const QByteArray &body, const PanelBody::Checked &check)
{
    PanelAnswer answer = m_metadata;
    answer.headers.clear();
    for (const QNetworkReply::RawHeaderPair &header : qAsConst(m_metadata.headers)) {
        const bool type = header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        if (keepsForLater(header.first) || (type && !check.contentType.isEmpty()))
            continue;
        const bool length = header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        answer.headers.append(QNetworkReply::RawHeaderPair(header.first, length ? QByteArray::number(body.size()) : header.second));
    }
    if (!check.contentType.isEmpty())
        answer.headers.append(QNetworkReply::RawHeaderPair("Content-Type", check.contentType));
    if (check.picture) {
        answer.headers.append(QNetworkReply::RawHeaderPair("Cache-Control", "no-cache"));
    }
    answer.body = body;
    answer.picture = check.picture;
    answer.pixels = check.pixels;
    answer.charset = check.charset;
    m_answer = answer;
    emit answered();
}

void PanelFetch::answerRefused(QNetworkReply::NetworkError error, const QString &text, bool picture)
{
    PanelAnswer answer;
    answer.url = m_metadata.url;
    answer.error = error;
    answer.errorString = text;
    answer.picture = picture;
    m_answer = answer;
    emit answered();
}
