#include "HttpDownload.h"

#include <base/DebugLine.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

namespace {

// The last path segment, decoded; names that would not denote a file of the folder itself
// are refused as empty.
QString targetName(const QUrl &url)
{
    const QString name = url.fileName();
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
        return QString();
    return name;
}

} // namespace

HttpDownload::HttpDownload(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
}

HttpDownload::~HttpDownload()
{
    delete m_reply;
}

void HttpDownload::setTransferTimeout(int msecs)
{
    m_transferTimeout = msecs;
}

int HttpDownload::downloadFile(const QString &url, const QString &folder)
{
    const QUrl address(url);
    const QString target = folder.endsWith(QLatin1Char('/'))
                               ? folder + targetName(address)
                               : folder + QLatin1Char('/') + targetName(address);

    if (m_aborted)
        return Failed;
    m_file = std::make_unique<QSaveFile>(target);
    if (!m_file->open(QIODevice::WriteOnly)) {
        DebugLine::write(QStringLiteral("不能保存文件 %1: %2.").arg(target, m_file->errorString()));
        m_file.reset();
        return CannotWrite;
    }
    m_writeFailed = false;

    QEventLoop loop;
    startRequest(address);
    connect(m_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // An abort that came while the request was made: the loop must not wait for the reply.
    if (m_aborted)
        m_reply->abort();
    if (m_reply->isRunning())
        loop.exec();

    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool received = m_reply->error() == QNetworkReply::NoError && status >= 200
                          && status < 300 && !m_writeFailed;
    // Without commit() the temporary file goes and the earlier target stays.
    const bool stored = received && m_file->commit();
    m_file.reset();
    return stored ? Stored : Failed;
}

void HttpDownload::abort()
{
    m_aborted = true;
    // The reply belongs to this object's thread; the abort reaches it there, queued.
    QMetaObject::invokeMethod(this, [this] {
        if (m_reply && m_reply->isRunning())
            m_reply->abort();
    }, Qt::QueuedConnection);
}

void HttpDownload::startRequest(const QUrl &url)
{
    delete m_reply;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_transferTimeout);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpDownload::httpReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpDownload::httpFinished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &HttpDownload::updateDataReadProgress);
}

void HttpDownload::httpReadyRead()
{
    if (!m_file || m_writeFailed)
        return;
    const QByteArray data = m_reply->readAll();
    if (m_file->write(data) != data.size()) {
        m_writeFailed = true;
        m_reply->abort();
    }
}

void HttpDownload::httpFinished()
{
    // Bytes that came with the end of the transfer; a failed reply is closed already.
    if (m_reply->error() == QNetworkReply::NoError)
        httpReadyRead();
}

void HttpDownload::updateDataReadProgress(qint64 bytesRead, qint64 totalBytes)
{
    Q_UNUSED(bytesRead)
    Q_UNUSED(totalBytes)
}
