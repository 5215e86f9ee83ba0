#pragma once

#include "SoapHttpTransport.h"

#include <QEventLoop>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

// Name and text of each SOAP argument, in the order the service expects them.
using SoapArguments = QVector<QPair<QString, QString>>;

// One blocking SOAP call to a service at "http://<host>:<port>/wsdl".
//
// Lives for one call: construct, call() once, destroy. call() waits in a local event loop
// of the calling thread (any thread that can run an event loop, the graphical one
// included; events keep flowing, so calls may nest) and returns the service's return
// value as text, "" after any failure (the fault string goes to the debug output), or
// "ABORT" when onCanceled() arrived first. onCanceled() may be connected to a signal of
// another thread: it then reaches the waiting loop queued.
class SoapCall : public QObject
{
    Q_OBJECT

public:
    SoapCall(const QString &host, int port);
    ~SoapCall() override;

    QString call(const QString &method, const SoapArguments &arguments);
    // The whole call's deadline (default SoapLimits::deadline()); set before call().
    void setDeadline(int msecs) { m_transport.setDeadline(msecs); }

    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString methodNamespace() const { return m_methodNamespace; }

    // The services' port rule: a port text of one to four decimal digits gives the service
    // port (86 unless set otherwise), any other text 80. The digits' value is not used.
    static int servicePort(const QString &portText);

signals:
    void responseProcessed();

public slots:
    void onCanceled();

private slots:
    void getResponse();

private:
    SoapHttpTransport m_transport;
    QString m_replyText;
    QEventLoop m_loop;
    QString m_host;
    QString m_path;
    QString m_methodNamespace;
    int m_port;
    bool m_done = false;
};
