#include "SoapHttpTransport.h"

#include "SoapLimits.h"

#include <base/ContentEncoding.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Network errors whose reply still carries the server's answer. Qt 4 reported HTTP 500 and
// most 4xx statuses as UnknownContentError; Qt 5 gives them codes of their own, and a SOAP
// fault arrives with status 500.
bool carriesAnswer(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

// Bytes the network layer may hold for a reply before its reader takes them: bounds the
// memory of a reply that arrives faster than it is read.
constexpr qint64 ReadBufferSize = 1024 * 1024;

} // namespace

SoapHttpTransport::SoapHttpTransport(QObject *parent)
    : QObject(parent)
    , m_networkManager(new QNetworkAccessManager(this))
    , m_replyCap(SoapLimits::replyCap())
{
    m_watchdog.setInterval(DefaultWatchdogInterval);
    m_deadline.setSingleShot(true);
    // A coarse timer may fire early; the deadline is a promise to the caller.
    m_deadline.setTimerType(Qt::PreciseTimer);
    m_deadline.setInterval(SoapLimits::deadline());
    connect(m_networkManager, &QNetworkAccessManager::finished, this, &SoapHttpTransport::readResponse);
    connect(&m_watchdog, &QTimer::timeout, this, &SoapHttpTransport::onTimeOut);
    connect(&m_deadline, &QTimer::timeout, this, &SoapHttpTransport::onDeadline);
}

SoapHttpTransport::~SoapHttpTransport()
{
    // A reply still in flight goes with the network manager; it must not report back
    // into this half-destroyed transport.
    m_networkManager->disconnect(this);
    delete m_networkManager;
}

void SoapHttpTransport::setHost(const QString &host, bool secure, int port)
{
    m_url.setScheme(secure ? QStringLiteral("https") : QStringLiteral("http"));
    m_url.setHost(host);
    m_url.setPort(port != 0 ? port : (secure ? 443 : 80));
}

void SoapHttpTransport::setHost(const QString &host, int port)
{
    setHost(host, false, port);
}

void SoapHttpTransport::setAction(const QString &action)
{
    m_action = action;
}

void SoapHttpTransport::setWatchdog(int intervalMs, int stallLimitMs)
{
    m_watchdog.setInterval(intervalMs);
    m_stallLimit = stallLimitMs;
}

void SoapHttpTransport::setDeadline(int msecs)
{
    m_deadline.setInterval(msecs);
}

void SoapHttpTransport::setReplyCap(qint64 bytes)
{
    m_replyCap = bytes;
}

void SoapHttpTransport::submitRequest(const SoapMessage &request, const QString &path)
{
    QNetworkRequest networkRequest;
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml;charset=utf-8"));
    if (!m_action.isEmpty())
        networkRequest.setRawHeader(QByteArrayLiteral("SOAPAction"), m_action.toLocal8Bit());
    networkRequest.setRawHeader(ContentEncoding::AcceptHeader, ContentEncoding::Identity);
    m_url.setPath(path);
    networkRequest.setUrl(m_url);

    m_response.clear();
    m_body.clear();
    m_refusal.clear();
    m_reply = m_networkManager->post(networkRequest, request.toXmlString().toUtf8());
    m_reply->setReadBufferSize(ReadBufferSize);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &SoapHttpTransport::dataFetched);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &SoapHttpTransport::dataFetched);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &SoapHttpTransport::checkEncoding);
    connect(m_reply, &QNetworkReply::readyRead, this, &SoapHttpTransport::readBody);

    m_watchdog.start();
    m_deadline.start();
    m_lastProgress.start();
}

const SoapMessage &SoapHttpTransport::getResponse() const
{
    return m_response;
}

QNetworkAccessManager *SoapHttpTransport::networkAccessManager() const
{
    return m_networkManager;
}

QNetworkReply *SoapHttpTransport::networkReply() const
{
    return m_reply;
}

void SoapHttpTransport::dataFetched(qint64 bytesFetched, qint64 bytesTotal)
{
    Q_UNUSED(bytesFetched)
    Q_UNUSED(bytesTotal)
    m_lastProgress.start();
}

void SoapHttpTransport::onTimeOut()
{
    // The monotonic clock: a change of the wall clock neither aborts nor spares a request.
    if (m_lastProgress.elapsed() >= m_stallLimit && m_reply) {
        m_reply->abort();
        m_watchdog.stop();
    }
}

void SoapHttpTransport::onDeadline()
{
    refuse(QStringLiteral("no complete reply within %1 ms").arg(m_deadline.interval()));
}

void SoapHttpTransport::checkEncoding()
{
    if (!m_reply)
        return;
    const QByteArray encoding = m_reply->rawHeader(ContentEncoding::ReplyHeader);
    if (ContentEncoding::isCompressed(encoding))
        refuse(QStringLiteral("reply in content encoding %1").arg(QString::fromLatin1(encoding)));
}

void SoapHttpTransport::readBody()
{
    if (!m_reply || !m_refusal.isEmpty())
        return;
    // A declared length above the cap is refused before its body is read.
    const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (declared > m_replyCap || m_body.size() + m_reply->bytesAvailable() > m_replyCap) {
        refuse(QStringLiteral("reply longer than %1 bytes").arg(m_replyCap));
        return;
    }
    m_body += m_reply->readAll();
}

void SoapHttpTransport::refuse(const QString &reason)
{
    if (!m_reply || !m_refusal.isEmpty())
        return;
    m_refusal = reason;
    m_body.clear();
    m_body.squeeze();
    if (m_reply->isRunning())
        m_reply->abort();
}

void SoapHttpTransport::readResponse(QNetworkReply *reply)
{
    m_watchdog.stop();
    m_deadline.stop();
    m_reply = reply;

    const QNetworkReply::NetworkError error = reply->error();
    // The rest of the body, which may still pass the cap.
    if (m_refusal.isEmpty() && carriesAnswer(error))
        readBody();
    if (!m_refusal.isEmpty()) {
        m_response.setFaultCode(SoapMessage::Client);
        m_response.setFaultString(QStringLiteral("Network transport error (%1): %2")
                                          .arg(int(QNetworkReply::OperationCanceledError))
                                          .arg(m_refusal));
    } else if (carriesAnswer(error)) {
        m_response.setContent(m_body);
        m_body.clear();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200 && status != 100 && m_response.faultCode() == SoapMessage::Other)
            m_response.setFaultCode(SoapMessage::Client);
    } else {
        m_response.setFaultCode(SoapMessage::Client);
        m_response.setFaultString(QStringLiteral("Network transport error (%1): %2")
                                      .arg(int(error))
                                      .arg(reply->errorString()));
    }

    emit responseReady();
    emit responseReady(m_response);
    reply->deleteLater();
}
