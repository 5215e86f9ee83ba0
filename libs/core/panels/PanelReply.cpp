/*
 * Stands in for the engine's reply and serves it the answer of a PanelFetch that other replies may
 * share. The constructor either queues forward() or waits for the fetch's answered signal.
 * forward() charges a repeated reply's pixels to its share of the budget, sends pictures through
 * PictureTurns and everything else straight to handOver(). handOver() copies the answer's address,
 * attributes, headers and body, then end() finishes the reply, and readData() serves the body from
 * m_read onward.
 */
#include "PanelReply_p.h"

#include "PanelFetch_p.h"
#include "PictureTurns_p.h"
#include "PixelBudget_p.h"

#include <cstring>

PanelReply::PanelReply(std::shared_ptr<PanelFetch> fetch, QNetworkAccessManager::Operation operation,
                       const QNetworkRequest &request, std::shared_ptr<PixelBudget> again, QObject *parent)
    : QNetworkReply(parent)
    , m_fetch(std::move(fetch))
    , m_again(std::move(again))
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    // Unbuffered, so each read comes straight through readData over m_body.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The engine connects to the reply once it is made: an answer that is there already comes
    // queued.
    if (m_fetch->isAnswered())
        QMetaObject::invokeMethod(this, &PanelReply::forward, Qt::QueuedConnection);
    else
        connect(m_fetch.get(), &PanelFetch::answered, this, &PanelReply::forward);
}

PanelReply::~PanelReply() = default;

void PanelReply::abort()
{
    if (isFinished())
        return;
    // Only this reply's link to the fetch goes, so the fetch keeps answering the page and the
    // other replies.
    m_fetch->disconnect(this);
    m_fetch.reset();
    m_body.clear();
    close();
    end(OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 PanelReply::bytesAvailable() const
{
    // The unread rest of the body, plus anything the base class still holds.
    return m_body.size() - m_read + QNetworkReply::bytesAvailable();
}

qint64 PanelReply::readData(char *data, qint64 maxSize)
{
    // Once the body is read through, -1 marks the end of a finished reply, while 0 means the body
    // has not come yet.
    if (m_read >= m_body.size())
        return isFinished() ? -1 : 0;
    const qint64 count = qMin(maxSize, m_body.size() - m_read);
    std::memcpy(data, m_body.constData() + m_read, size_t(count));
    m_read += count;
    return count;
}

void PanelReply::forward()
{
    if (!m_fetch || isFinished())
        return;
    const PanelAnswer &answer = m_fetch->answer();
    // For example, an answer of 1,000 x 1,000 pixels must take 1,000,000 from the share, or the
    // reply is refused before it waits for a turn. An answer of 0 pixels is no picture and is
    // handed over at once.
    if (m_again && answer.pixels > 0 && !m_again->take(answer.pixels)) {
        end(ContentAccessDenied, QStringLiteral("Content refused"));
        return;
    }
    if (answer.pixels > 0)
        PictureTurns::instance().queue(this, answer.pixels);
    else
        handOver();
}

void PanelReply::handOver()
{
    if (!m_fetch || isFinished())
        return;
    const PanelAnswer &answer = m_fetch->answer();
    setUrl(answer.url);
    for (auto attribute = answer.attributes.cbegin(); attribute != answer.attributes.cend(); ++attribute)
        setAttribute(QNetworkRequest::Attribute(attribute.key()), attribute.value());
    for (const RawHeaderPair &header : answer.headers)
        setRawHeader(header.first, header.second);
    m_body = answer.body;
    m_read = 0;
    emit metaDataChanged();
    end(answer.error, answer.errorString);
}

void PanelReply::end(NetworkError error, const QString &text)
{
    if (error != NoError)
        setError(error, text);
    setFinished(true);
    // A reply without a body emits neither progress nor readyRead.
    if (!m_body.isEmpty()) {
        emit downloadProgress(m_body.size(), m_body.size());
        emit readyRead();
    }
    if (error != NoError)
        emit errorOccurred(error);
    emit finished();
}
