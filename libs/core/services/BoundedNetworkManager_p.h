#pragma once

#include <QNetworkAccessManager>

// The network access of a web panel: every reply the engine asks for keeps to a byte cap and a
// deadline, as a download does. A reply that declares more, receives more or is still running
// at its deadline is aborted, which the engine takes as a failed load. Without this an endless
// page grows the process by gigabytes within a minute. Each request asks for the body as the
// host keeps it; a reply in a content encoding is aborted at its headers (ContentEncoding).
class BoundedNetworkManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    BoundedNetworkManager(qint64 sizeCap, int deadlineMs, QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    qint64 m_sizeCap;
    int m_deadline;
};
