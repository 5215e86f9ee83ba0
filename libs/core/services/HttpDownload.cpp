#include "HttpDownload.h"

#include "DownloadLimits.h"

#include <base/ContentEncoding.h>
#include <base/DebugLine.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace {

// Bytes the network layer may hold for the reply before they are written out.
constexpr qint64 ReadBufferSize = 1024 * 1024;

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
    , m_sizeCap(DownloadLimits::webFileCap())
    , m_deadline(DownloadLimits::fileDeadline())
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

void HttpDownload::setSizeCap(qint64 bytes)
{
    m_sizeCap = bytes;
}

void HttpDownload::setDeadline(int msecs)
{
    m_deadline = msecs;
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
    m_failed = false;
    m_received = 0;
    m_contentType.clear();

    QEventLoop loop;
    startRequest(address);
    connect(m_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The stall time-out leaves a body that keeps trickling in alive; this does not.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, this, &HttpDownload::fail);
    deadline.start(m_deadline);
    // An abort that came while the request was made: the loop must not wait for the reply.
    if (m_aborted)
        m_reply->abort();
    if (m_reply->isRunning())
        loop.exec();

    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool received = m_reply->error() == QNetworkReply::NoError && status >= 200
                          && status < 300 && !m_failed;
    if (received)
        emit aboutToStore();
    // Without commit() the temporary file goes and the earlier target stays: an abort at
    // aboutToStore() stores nothing. The body's last bytes are written out first: QSaveFile's
    // commit() takes a file whose buffered bytes did not all reach the disk (a full one) for whole.
    const bool stored = received && !m_aborted && m_file->flush() && m_file->commit();
    if (stored)
        m_contentType = m_reply->rawHeader("Content-Type");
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
    request.setRawHeader(ContentEncoding::AcceptHeader, ContentEncoding::Identity);
    m_reply = m_manager->get(request);
    m_reply->setReadBufferSize(ReadBufferSize);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpDownload::httpMetaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpDownload::httpReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpDownload::httpFinished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &HttpDownload::updateDataReadProgress);
}

void HttpDownload::httpMetaDataChanged()
{
    if (ContentEncoding::isCompressed(m_reply->rawHeader(ContentEncoding::ReplyHeader)))
        fail();
}

void HttpDownload::httpReadyRead()
{
    if (!m_file || m_failed)
        return;
    // A declared length above the cap is refused before its body is read.
    const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (declared > m_sizeCap || m_received + m_reply->bytesAvailable() > m_sizeCap) {
        fail();
        return;
    }
    const QByteArray data = m_reply->readAll();
    m_received += data.size();
    if (m_file->write(data) != data.size())
        fail();
}

void HttpDownload::fail()
{
    m_failed = true;
    if (m_reply && m_reply->isRunning())
        m_reply->abort();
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
