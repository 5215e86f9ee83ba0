#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>

// The answer to a request that is not made: it touches neither the network nor a file and
// fails as soon as its receiver's event loop runs, as a refused connection would. Its
// receiver connects to it after it is made, so the end comes queued.
class RefusedReply : public QNetworkReply
{
    Q_OBJECT

public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                 QObject *parent = nullptr);

    // Nothing runs that could be ended.
    void abort() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
};
