#include "PanelReply_p.h"

#include "PanelBody_p.h"
#include "PixelBudget_p.h"

#include <cstring>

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

} // namespace

PanelReply::PanelReply(QNetworkReply *real, const QNetworkRequest &request,
                       std::shared_ptr<PixelBudget> budget, qint64 sizeCap, QObject *parent)
    : QNetworkReply(parent)
    , m_real(real)
    , m_budget(std::move(budget))
    , m_sizeCap(sizeCap)
{
    // Not a child: the manager's end deletes every reply it finds among its children's
    // children too, this one's included.
    m_real->setParent(nullptr);
    setRequest(request);
    setUrl(request.url());
    setOperation(m_real->operation());
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    connect(m_real.get(), &QNetworkReply::readyRead, this, &PanelReply::take);
    connect(m_real.get(), &QNetworkReply::finished, this, &PanelReply::complete);
}

PanelReply::~PanelReply() = default;

void PanelReply::abort()
{
    if (isFinished())
        return;
    m_real->disconnect(this);
    m_real->abort();
    m_body.clear();
    close();
    end(OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 PanelReply::bytesAvailable() const
{
    return m_body.size() - m_read + QNetworkReply::bytesAvailable();
}

qint64 PanelReply::readData(char *data, qint64 maxSize)
{
    if (m_read >= m_body.size())
        return isFinished() ? -1 : 0;
    const qint64 count = qMin(maxSize, m_body.size() - m_read);
    std::memcpy(data, m_body.constData() + m_read, size_t(count));
    m_read += count;
    return count;
}

void PanelReply::take()
{
    m_body += m_real->readAll();
}

void PanelReply::complete()
{
    take();
    // A reply ended at its bounds, or cut off, has no whole body to give.
    if (m_real->error() == OperationCanceledError) {
        forward(QByteArray());
        return;
    }
    // The network layer reports progress at most every 100 ms and marks the reply finished
    // before its last report: a body that arrives in one burst can finish past the cap.
    if (m_body.size() > m_sizeCap) {
        m_body.clear();
        end(OperationCanceledError, QStringLiteral("Operation canceled"));
        return;
    }
    const std::optional<QByteArray> body =
        PanelBody::check(m_body, m_real->rawHeader("Content-Type"), *m_budget);
    if (body)
        forward(*body);
    else
        refuse();
}

void PanelReply::forward(const QByteArray &body)
{
    setUrl(m_real->url());
    for (int code = 0; code < QNetworkRequest::User; ++code) {
        const auto attribute = QNetworkRequest::Attribute(code);
        const QVariant value = m_real->attribute(attribute);
        if (value.isValid())
            setAttribute(attribute, value);
    }
    for (const RawHeaderPair &header : m_real->rawHeaderPairs()) {
        if (keepsForLater(header.first))
            continue;
        const bool length = header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        setRawHeader(header.first, length ? QByteArray::number(body.size()) : header.second);
    }
    m_body = body;
    m_read = 0;
    emit metaDataChanged();
    end(m_real->error(), m_real->errorString());
}

void PanelReply::refuse()
{
    m_body.clear();
    end(ContentAccessDenied, QStringLiteral("Content refused"));
}

void PanelReply::end(NetworkError error, const QString &text)
{
    if (error != NoError)
        setError(error, text);
    setFinished(true);
    if (!m_body.isEmpty()) {
        emit downloadProgress(m_body.size(), m_body.size());
        emit readyRead();
    }
    if (error != NoError)
        emit errorOccurred(error);
    emit finished();
}
