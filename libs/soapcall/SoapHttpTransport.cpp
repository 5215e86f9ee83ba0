#include "SoapHttpTransport.h"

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

} // namespace

SoapHttpTransport::SoapHttpTransport(QObject *parent)
    : QObject(parent)
    , m_networkManager(new QNetworkAccessManager(this))
{
    m_watchdog.setInterval(DefaultWatchdogInterval);
    connect(m_networkManager, &QNetworkAccessManager::finished, this, &SoapHttpTransport::readResponse);
    connect(&m_watchdog, &QTimer::timeout, this, &SoapHttpTransport::onTimeOut);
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

void SoapHttpTransport::submitRequest(const SoapMessage &request, const QString &path)
{
    QNetworkRequest networkRequest;
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml;charset=utf-8"));
    if (!m_action.isEmpty())
        networkRequest.setRawHeader(QByteArrayLiteral("SOAPAction"), m_action.toLocal8Bit());
    m_url.setPath(path);
    networkRequest.setUrl(m_url);

    m_response.clear();
    m_reply = m_networkManager->post(networkRequest, request.toXmlString().toUtf8());
    connect(m_reply, &QNetworkReply::downloadProgress, this, &SoapHttpTransport::dataFetched);
    connect(m_reply, &QNetworkReply::uploadProgress, this, &SoapHttpTransport::dataFetched);

    m_watchdog.start();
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

void SoapHttpTransport::readResponse(QNetworkReply *reply)
{
    m_watchdog.stop();
    m_reply = reply;

    const QNetworkReply::NetworkError error = reply->error();
    if (carriesAnswer(error)) {
        m_response.setContent(reply->readAll());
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
