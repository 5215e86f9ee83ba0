#include "CacheWebPage_p.h"

#include "ContentType_p.h"
#include "DownloadLimits.h"
#include "HttpDownload.h"
#include "WebCachePaths_p.h"

#include <base/DebugLine.h>

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>
#include <QUrl>

CacheWebPage::CacheWebPage(const QString &pageUrl, const QString &cacheRoot, QObject *parent)
    : QThread(parent)
    , m_pageUrl(pageUrl)
    , m_cacheRoot(cacheRoot)
{
    createPageCachePath();
}

CacheWebPage::~CacheWebPage()
{
    DebugLine::write(QStringLiteral("CacheWebPage Destroyed."));
}

void CacheWebPage::setPageUrl(const QString &pageUrl)
{
    m_pageUrl = pageUrl;
    createPageCachePath();
}

void CacheWebPage::abort()
{
    QMutexLocker lock(&m_downloadMutex);
    m_abort = true;
    if (m_download)
        m_download->abort();
}

void CacheWebPage::run()
{
    downloadPage();
}

void CacheWebPage::downloadPage()
{
    const QString pageDir = createLocalDirByUrl(m_pageUrl);
    const QString pageFile = pageDir + QUrl(m_pageUrl).fileName();
    HttpDownload page;
    page.setSizeCap(DownloadLimits::webPageCap());
    // The earlier copy's type goes before the new copy takes its place, and the new one's
    // comes after: a stop between the two leaves a copy without a type, never with another's.
    // Where it cannot go, the earlier copy stays with it.
    connect(&page, &HttpDownload::aboutToStore, &page, [&page, &pageFile] {
        QFile type(WebCachePaths::typeFile(pageFile));
        if (!type.remove() && type.exists())
            page.abort();
    });
    if (fetch(page, m_pageUrl, pageDir) < 0)
        return;
    keepType(pageFile, ContentType::essence(page.contentType()));
    if (m_abort)
        return;

    QFile file(pageFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromLocal8Bit(file.readAll());
    file.close();

    const QStringList references = getMatchElementFromPage(text);
    for (const QString &reference : references) {
        if (m_abort)
            return;
        const QString url = referenceUrl(m_pageUrl, reference);
        HttpDownload download;
        fetch(download, url, createLocalDirByUrl(url));
    }
}

int CacheWebPage::fetch(HttpDownload &download, const QString &url, const QString &folder)
{
    {
        QMutexLocker lock(&m_downloadMutex);
        if (m_abort)
            return HttpDownload::Failed;
        m_download = &download;
    }
    const int result = download.downloadFile(url, folder);
    // Once out of abort()'s reach, the downloader may go.
    QMutexLocker lock(&m_downloadMutex);
    m_download = nullptr;
    return result;
}

void CacheWebPage::keepType(const QString &pageFile, const QByteArray &contentType)
{
    const QString typeFile = WebCachePaths::typeFile(pageFile);
    QSaveFile file(typeFile);
    // A type that cannot be kept leaves none, rather than one of an earlier copy or one a full
    // disk cut (commit() takes a file whose buffered bytes did not all reach the disk for whole).
    if (contentType.isEmpty() || contentType.size() > WebCachePaths::MaxKeptType || !file.open(QIODevice::WriteOnly) || file.write(contentType) != contentType.size()
        || !file.flush() || !file.commit())
        QFile::remove(typeFile);
}

QString CacheWebPage::referenceUrl(const QString &pageUrl, const QString &reference)
{
    return QUrl(pageUrl).resolved(QUrl(reference)).toString();
}

// The references the expression "[a-zA-Z0-9]+/?[a-zA-Z0-9]+\\.((jpg)|(gif)|(bmp)|(ico)|(png)|(js)|(css))"
// finds when scanned from the start, each match followed by the next after its end, read in one
// pass. A match starts at the first letter of a run of letters and digits: every later start
// in the run ends at the same character and fails where the first fails (a start without a
// second letter before the "." only more so), so a run is looked at once. The expression
// itself backtracks over every split of a long run, quadratic in its length.
QStringList CacheWebPage::getMatchElementFromPage(const QString &text)
{
    const int size = text.size();
    const auto isWord = [&](int i) {
        if (i >= size)
            return false;
        const ushort c = text.at(i).unicode();
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    // The length of the first extension at i, in the expression's order; 0 for none.
    const auto extension = [&](int i) {
        for (const char *name : {"jpg", "gif", "bmp", "ico", "png", "js", "css"}) {
            const QLatin1String candidate(name);
            if (QStringView(text).mid(i).startsWith(candidate))
                return int(candidate.size());
        }
        return 0;
    };

    QStringList references;
    int pos = 0;
    while (pos < size) {
        if (!isWord(pos)) {
            ++pos;
            continue;
        }
        const int start = pos;
        int end = start;
        while (isWord(end))
            ++end;
        int dot = -1;
        if (end < size && text.at(end) == QLatin1Char('/')) {
            int second = end + 1;
            while (isWord(second))
                ++second;
            if (second > end + 1 && second < size && text.at(second) == QLatin1Char('.'))
                dot = second;
        } else if (end < size && text.at(end) == QLatin1Char('.') && end - start >= 2) {
            dot = end;
        }
        const int length = dot < 0 ? 0 : extension(dot + 1);
        if (length == 0) {
            pos = end;
            continue;
        }
        pos = dot + 1 + length;
        references.append(text.mid(start, pos - start));
    }
    return references;
}

QString CacheWebPage::createLocalDirByUrl(const QString &url) const
{
    QString dir = m_pageCacheDir;
    for (const QString &step : WebCachePaths::folderSteps(QUrl(url))) {
        dir += step + QLatin1Char('/');
        QDir().mkdir(dir);
    }
    return dir;
}

void CacheWebPage::createPageCachePath()
{
    const QString name = WebCachePaths::pageFolderName(m_pageUrl);
    QDir(m_cacheRoot).mkdir(name);
    m_pageCacheDir = m_cacheRoot.endsWith(QLatin1Char('/'))
                         ? m_cacheRoot + name + QLatin1Char('/')
                         : m_cacheRoot + QLatin1Char('/') + name + QLatin1Char('/');
}
