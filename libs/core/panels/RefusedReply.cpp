/*
 * Builds a reply that is already in error and delivers its finish later; reading it yields no
 * data.
 */
#include "RefusedReply_p.h"

RefusedReply::RefusedReply(QNetworkAccessManager::Operation operation,
                           const QNetworkRequest &request, QObject *parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    setError(ProtocolUnknownError, QStringLiteral("Address refused"));
    // The lambda runs once this object's event loop turns, and setFinished comes before the
    // signals so that handlers see the reply as finished.
    QMetaObject::invokeMethod(this, [this] {
        setFinished(true);
        emit errorOccurred(error());
        emit finished();
    }, Qt::QueuedConnection);
}

void RefusedReply::abort()
{
}

qint64 RefusedReply::readData(char *data, qint64 maxSize)
{
    Q_UNUSED(data)
    Q_UNUSED(maxSize)
    return -1;
}
