#pragma once

#include "SoapMessage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Posts one SOAP request over HTTP and keeps its answer.
//
// Asynchronous: submitRequest() returns at once and responseReady() follows once, through
// the event loop of the thread that owns the transport (nothing moves while that thread
// runs no event loop). Every outcome ends as a response: the server's answer, a fault it
// sent (also with HTTP 4xx/5xx), or a Client fault "Network transport error (%1): %2".
// A watchdog aborts a request whose upload and download have both made no progress for
// the stall limit (11000 ms, checked every 15000 ms). A request still unanswered at its
// deadline, a reply longer than the reply cap (SoapLimits) and a compressed reply
// (ContentEncoding: the request asks for none) are aborted too; each abort ends as the Client
// fault of a network error. One request per transport.
class SoapHttpTransport : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultWatchdogInterval = 15000;
    static constexpr int DefaultStallLimit = 11000;

    explicit SoapHttpTransport(QObject *parent = nullptr);
    ~SoapHttpTransport() override;

    // Port 0 means the scheme's default port (443 secure, 80 plain).
    void setHost(const QString &host, bool secure, int port);
    void setHost(const QString &host, int port);
    // Value of the "SOAPAction" header; an empty action sends no such header.
    void setAction(const QString &action);
    // Watchdog timing; the defaults are the product's, tests shorten them.
    void setWatchdog(int intervalMs, int stallLimitMs);
    // Whole-request deadline and reply cap; the defaults come from SoapLimits.
    void setDeadline(int msecs);
    void setReplyCap(qint64 bytes);

    void submitRequest(const SoapMessage &request, const QString &path);
    // The answer of the last request; valid until the next submitRequest().
    const SoapMessage &getResponse() const;

    // The manager that carries the requests; owned by the transport.
    QNetworkAccessManager *networkAccessManager() const;
    // The reply in flight; null when none.
    QNetworkReply *networkReply() const;

signals:
    // Both once per finished request, in this order; the second carries getResponse().
    void responseReady();
    void responseReady(const SoapMessage &response);

private slots:
    void readResponse(QNetworkReply *reply);
    // Any upload or download progress: the request is alive. The byte counts are not used.
    void dataFetched(qint64 bytesFetched, qint64 bytesTotal);
    void onTimeOut();
    void onDeadline();
    // At the reply's headers: a compressed body is refused before it is read.
    void checkEncoding();
    void readBody();

private:
    // Aborts the request in flight; its response names reason.
    void refuse(const QString &reason);

    QNetworkAccessManager *m_networkManager;
    QPointer<QNetworkReply> m_reply;
    QUrl m_url;
    QString m_action;
    SoapMessage m_response;
    QTimer m_watchdog;
    QElapsedTimer m_lastProgress;
    int m_stallLimit = DefaultStallLimit;
    QTimer m_deadline;
    qint64 m_replyCap;
    // The reply's body as it arrives, so its size is known before it is all there.
    QByteArray m_body;
    QString m_refusal;
};
