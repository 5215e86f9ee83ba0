#pragma once

#include "HttpTestState.h"

#include <QTcpServer>

#include <memory>

class QTcpSocket;

// The listening socket of the test server's thread. It reads each request's head, records
// its target and answers from the shared table; the body of a request is not read.
class HttpTestListener : public QTcpServer
{
    Q_OBJECT

public:
    explicit HttpTestListener(std::shared_ptr<HttpTestState> state);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &target);
    static void sendEndless(QTcpSocket *socket, int intervalMs);

    std::shared_ptr<HttpTestState> m_state;
};
