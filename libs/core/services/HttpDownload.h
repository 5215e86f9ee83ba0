#pragma once

#include <core/engine/kovcore_global.h>

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QUrl;

// Fetches one address by HTTP GET into a file of a folder, blocking the calling thread while
// its events keep being processed (a local event loop), so timers and other replies of that
// thread run meanwhile. Create it in the thread that downloads; one download at a time.
//
// The body goes to a temporary file beside the target, which replaces the target only when
// the transfer ended without error and with a 2xx status, within its byte cap and its
// deadline. After any failure an earlier file of that name is left as it was, and nothing is
// stored under the final name. Redirects are not followed. The body is asked for as the host
// keeps it; a compressed reply fails at its headers (ContentEncoding).
class KOVCORE_EXPORT HttpDownload : public QObject
{
    Q_OBJECT

public:
    enum Result { Stored = 0, CannotWrite = -1, Failed = -2 };

    explicit HttpDownload(QObject *parent = nullptr);
    ~HttpDownload() override;

    // A transfer that moves no data for this long is aborted and fails (default 30000 ms).
    void setTransferTimeout(int msecs);
    // A body longer than this fails: a declared length at once, a body without one as soon as
    // it passes the cap. Default: the cap of a web cache file (DownloadLimits).
    void setSizeCap(qint64 bytes);
    // A transfer not ended by then is aborted and fails, however it moves. Default: the file
    // deadline (DownloadLimits).
    void setDeadline(int msecs);

    // Stores the body of url under the last segment of its path (the query does not count) in
    // folder, with or without a trailing "/". Returns Stored, CannotWrite when the target
    // cannot be written (no request is sent: an empty file name, a missing folder, a folder of
    // that name), or Failed when the transfer failed (network error, stall, deadline, status
    // outside 2xx, body over the cap, a compressed body, the file could not be completed).
    int downloadFile(const QString &url, const QString &folder);
    // Any thread: the download in progress and every later one of this object fail at once.
    void abort();
    // The "Content-Type" header of the last download's reply once stored; empty without one.
    QByteArray contentType() const { return m_contentType; }

signals:
    // The whole body came; its file replaces the target next, on this object's thread, unless
    // abort() is called here.
    void aboutToStore();

private slots:
    void httpMetaDataChanged();
    void httpReadyRead();
    void httpFinished();
    // Receives the transfer's progress; nothing shows it.
    void updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);

private:
    void startRequest(const QUrl &url);
    // Ends the transfer in progress as failed.
    void fail();

    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    std::unique_ptr<QSaveFile> m_file;
    int m_transferTimeout = 30000;
    qint64 m_sizeCap;
    int m_deadline;
    qint64 m_received = 0;
    QByteArray m_contentType;
    bool m_failed = false;
    std::atomic_bool m_aborted{false};
};
