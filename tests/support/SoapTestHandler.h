#pragma once

#include "SoapTestState.h"

#include <KDSoapServer/KDSoapServerObjectInterface.h>
#include <KDSoapServer/KDSoapServerRawXMLInterface.h>

#include <QObject>

#include <memory>

// The server object of one server thread: records each request and answers it from the table.
class SoapTestHandler : public QObject, public KDSoapServerObjectInterface, public KDSoapServerRawXMLInterface
{
    Q_OBJECT
    Q_INTERFACES(KDSoapServerObjectInterface KDSoapServerRawXMLInterface)

public:
    explicit SoapTestHandler(std::shared_ptr<SoapTestState> state);

    bool newRequest(const QByteArray &requestType, const QMap<QByteArray, QByteArray> &httpHeaders) override;
    void processRequest(const KDSoapMessage &request, KDSoapMessage &response, const QByteArray &soapAction) override;
    void processRequestWithPath(const KDSoapMessage &request, KDSoapMessage &response,
                                const QByteArray &soapAction, const QString &path) override;

private:
    // Writes a return value of size bytes as the client reads it, without announcing its length.
    void stream(const QString &method, const QString &methodNamespace, qint64 size);
    // Writes the body a few bytes every intervalMs; the headers have gone out already.
    void trickle(const QByteArray &body, int intervalMs);

    std::shared_ptr<SoapTestState> m_state;
    QMap<QByteArray, QByteArray> m_headers;
};
