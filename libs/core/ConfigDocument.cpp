/*
 * Fetches a configuration text over HTTP within ten seconds and accepts it as XML only when its
 * root element is "Halvane"; download returns an empty string on any failure.
 */
#include "ConfigDocument_p.h"

#include <QDomDocument>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

const int kTimeLimitMs = 10000;

} // namespace

QString ConfigDocument::download(const QString &url)
{
    QNetworkAccessManager manager;
    // Declared after the manager, so the reply is deleted before it.
    const std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(url))));

    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kTimeLimitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // A reply finished already would leave the loop waiting for the timer alone.
    if (!reply->isFinished())
        loop.exec();

    // Only a whole answer counts: a document cut off by the time limit may still parse.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError || status < 200
        || status >= 300)
        return QString();

    QByteArray body = reply->readAll();
    // The text ends at the first NUL byte: "<a/>\0x" gives "<a/>".
    const int end = body.indexOf('\0');
    if (end >= 0)
        body.truncate(end);
    return QString::fromUtf8(body);
}

bool ConfigDocument::parse(const QString &text, QDomDocument &document)
{
    if (!document.setContent(text))
        return false;
    return document.documentElement().tagName() == QLatin1String("Halvane");
}
