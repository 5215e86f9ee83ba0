#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

// Refreshes the disk cache of one web page: downloads the page into its cache folder, then the
// pictures, scripts and style sheets its text names, one after another, each under the page's
// folder path followed by the reference, so the page's relative references resolve to them.
// The page text is stored unchanged. Each download keeps to its cap (the page, each file it
// names) and its deadline (DownloadLimits). Beside the page the media type and set its reply
// named are kept (WebCachePaths::typeFile, ContentType::essence()), with which its copy is
// checked and shown as the page was; a new copy is not stored beside an earlier copy's type that
// cannot be removed.
//
// Set the address only while the thread is not running. abort() may be called from any thread:
// it ends the download in progress at once, and no further one starts.
class HttpDownload;

class CacheWebPage : public QThread
{
    Q_OBJECT

public:
    // cacheRoot: the folder holding every page's cache folder; it must exist.
    CacheWebPage(const QString &pageUrl, const QString &cacheRoot, QObject *parent = nullptr);
    ~CacheWebPage() override;

    // Another page to refresh on the next run.
    void setPageUrl(const QString &pageUrl);
    void abort();

    // One run: the page, then its references; stops when the page cannot be stored or read.
    void downloadPage();
    // The references of a page text, in order of appearance, repeats included.
    static QStringList getMatchElementFromPage(const QString &text);
    // Where a reference of the page at pageUrl is fetched from: resolved against the page's
    // address, so on the page's own host.
    static QString referenceUrl(const QString &pageUrl, const QString &reference);
    // Creates the folders of url's path inside the page's cache folder; returns the innermost,
    // ending in "/".
    QString createLocalDirByUrl(const QString &url) const;

protected:
    void run() override;

private:
    // Keeps contentType beside the page stored at pageFile; none where it is empty or longer than
    // WebCachePaths::MaxKeptType.
    static void keepType(const QString &pageFile, const QByteArray &contentType);
    // Creates the page's cache folder (one level) in the root and remembers it.
    void createPageCachePath();
    // download.downloadFile(url, folder), which abort() ends; Failed without a request once
    // aborted.
    int fetch(HttpDownload &download, const QString &url, const QString &folder);

    QString m_pageUrl;
    QString m_cacheRoot;
    QString m_pageCacheDir;
    std::atomic_bool m_abort{false};
    // Guards the downloader abort() reaches against its end in the thread.
    QMutex m_downloadMutex;
    HttpDownload *m_download = nullptr;
};
