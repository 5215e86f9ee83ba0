#include "ConfigDocument_p.h"

#include "DownloadLimits.h"

#include <base/ContentEncoding.h>
#include <base/XmlBounds.h>

#include <QDomDocument>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Bytes the network layer may hold for the reply before they are taken: the body is counted
// against the cap as it arrives, never gathered whole beyond it.
constexpr qint64 ReadBufferSize = 64 * 1024;

// Why a document was not parsed: off unless "kov.core.document.debug=true".
Q_LOGGING_CATEGORY(documentLog, "kov.core.document", QtWarningMsg)

} // namespace

QString ConfigDocument::download(const QString &url)
{
    const qint64 cap = DownloadLimits::documentCap();
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader(ContentEncoding::AcceptHeader, ContentEncoding::Identity);
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    reply->setReadBufferSize(ReadBufferSize);

    QByteArray body;
    bool refused = false;
    const auto refuse = [&] {
        refused = true;
        body.clear();
        reply->abort();
    };
    // A compressed body is refused at the headers, before it is read.
    const auto checkEncoding = [&] {
        if (ContentEncoding::isCompressed(reply->rawHeader(ContentEncoding::ReplyHeader)))
            refuse();
    };
    // A declared length above the cap is refused before its body is read.
    const auto take = [&] {
        if (refused)
            return;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (declared > cap || body.size() + reply->bytesAvailable() > cap) {
            refuse();
            return;
        }
        body += reply->readAll();
    };

    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, checkEncoding);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(DownloadLimits::documentDeadline(), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    // Only a whole answer counts: a document cut off by the deadline may still parse.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError || status < 200
        || status >= 300)
        return QString();
    take();
    if (refused)
        return QString();

    const int end = body.indexOf('\0');
    if (end >= 0)
        body.truncate(end);
    return QString::fromUtf8(body);
}

bool ConfigDocument::parse(const QString &text, QDomDocument &document)
{
    const QString problem = XmlBounds::problem(text);
    if (!problem.isEmpty()) {
        qCDebug(documentLog).noquote() << problem;
        return false;
    }
    if (!document.setContent(text))
        return false;
    return document.documentElement().tagName() == QLatin1String("Halvane");
}
