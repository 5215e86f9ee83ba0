#pragma once

#include "kovcore_global.h"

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
// the transfer ended without error and with a 2xx status. After any failure an earlier file of
// that name is left as it was. Redirects are not followed.
class KOVCORE_EXPORT HttpDownload : public QObject
{
    Q_OBJECT

public:
    enum Result { Stored = 0, CannotWrite = -1, Failed = -2 };

    explicit HttpDownload(QObject *parent = nullptr);
    ~HttpDownload() override;

    // A transfer that moves no data for this long is aborted and fails (default 30000 ms).
    void setTransferTimeout(int msecs);

    // Stores the body of url under the last segment of its path (the query does not count) in
    // folder, with or without a trailing "/". Returns Stored, CannotWrite when the target
    // cannot be written (no request is sent: an empty file name, a missing folder, a folder of
    // that name), or Failed when the transfer failed (network error, timeout, status outside
    // 2xx, the file could not be completed).
    int downloadFile(const QString &url, const QString &folder);
    // Any thread: the download in progress and every later one of this object fail at once.
    void abort();

private slots:
    void httpReadyRead();
    void httpFinished();
    // Receives the transfer's progress; nothing shows it.
    void updateDataReadProgress(qint64 bytesRead, qint64 totalBytes);

private:
    void startRequest(const QUrl &url);

    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    std::unique_ptr<QSaveFile> m_file;
    int m_transferTimeout = 30000;
    bool m_writeFailed = false;
    std::atomic_bool m_aborted{false};
};
