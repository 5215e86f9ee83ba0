/*
 * Runs as a thread that copies one web page into a folder of the cache root, then each image,
 * script or stylesheet name found in its text. The constructor and setPageUrl create that folder.
 * run fetches the page, reads the stored copy back, resolves each matched reference against the
 * page address and stores it in folders built from that address. abort only sets a flag, checked
 * after the page and before each reference, so a transfer under way still finishes.
 */
#include "CacheWebPage_p.h"

#include "DownloadLimits.h"
#include "HttpDownload.h"
#include "WebCachePaths_p.h"

#include <base/DebugLine.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
    m_abort = true;
}

void CacheWebPage::run()
{
    downloadPage();
}

void CacheWebPage::downloadPage()
{
    const QString pageDir = createLocalDirByUrl(m_pageUrl);
    HttpDownload page;
    page.setSizeCap(DownloadLimits::webPageCap());
    if (page.downloadFile(m_pageUrl, pageDir) < 0 || m_abort)
        return;

    // pageDir ends with "/", so the page's last path segment is appended as is, giving the file
    // HttpDownload stored.
    QFile file(pageDir + QUrl(m_pageUrl).fileName());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromLocal8Bit(file.readAll());
    file.close();

    const QStringList references = getMatchElementFromPage(text);
    for (const QString &reference : references) {
        if (m_abort)
            return;
        const QString url = referenceUrl(m_pageUrl, reference);
        HttpDownload().downloadFile(url, createLocalDirByUrl(url));
    }
}

QString CacheWebPage::referenceUrl(const QString &pageUrl, const QString &reference)
{
    return QUrl(pageUrl).resolved(QUrl(reference)).toString();
}

QStringList CacheWebPage::getMatchElementFromPage(const QString &text)
{
    // Two runs of letters or digits with an optional "/" between, then a dot and one of eight
    // extensions: in "img/a/logo.png" only "a/logo.png" matches.
    const QRegularExpression reference(QStringLiteral(
        "[a-zA-Z0-9]+/?[a-zA-Z0-9]+\\.{1}((jpg)|(gif)|(bmp)|(ico)|(png)|(js)|(css))"));
    QStringList references;
    QRegularExpressionMatchIterator it = reference.globalMatch(text);
    while (it.hasNext())
        references.append(it.next().captured(0));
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
    // Either way the path ends with "/": root "/c" or "/c/" with name "p" gives "/c/p/".
    m_pageCacheDir = m_cacheRoot.endsWith(QLatin1Char('/'))
                         ? m_cacheRoot + name + QLatin1Char('/')
                         : m_cacheRoot + QLatin1Char('/') + name + QLatin1Char('/');
}
