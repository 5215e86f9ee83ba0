/*
 * Runs the start-up fetches on a thread of its own: the splash picture first, then the two
 * parameter refreshes. Each step is skipped once the switch has been thrown.
 */
#include "AutoDownload_p.h"

#include "SplashPicture.h"
#include "SysParamRefresh_p.h"

#include <core/DownloadLimits.h>
#include <core/HttpDownload.h>
#include <database/KOVDataBase.h>

#include <QDir>
#include <QUrl>

AutoDownload::AutoDownload(QObject *parent)
    : QThread(parent)
{
}

void AutoDownload::setStartMode(bool testMode)
{
    m_testMode = testMode;
}

void AutoDownload::abort()
{
    m_abort.abort();
}

QString AutoDownload::splashUrl(bool testMode)
{
    const QUrl application(KOVDataBase::getAppConfigUrl());
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(application.host());
    url.setPort(application.port(86));
    url.setPath(QStringLiteral("/%1/splash.jpg")
                    .arg(testMode ? QStringLiteral("test") : QStringLiteral("product")));
    return url.toString();
}

void AutoDownload::run()
{
    if (!m_abort.isAborted())
        downloadSplash();
    if (!m_abort.isAborted())
        updateVorn2SysParam(&m_abort);
    if (!m_abort.isAborted())
        updateSsoSysParam(&m_abort);
}

void AutoDownload::downloadSplash()
{
    const QString folder = SplashPicture::cacheFolder();
    // A cache folder that is empty or cannot be made skips the picture but not the refreshes.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    HttpDownload download;
    download.setSizeCap(DownloadLimits::splashCap());
    // The switch is armed before the download starts, and false means abort() came first, so
    // nothing is fetched. The lambda captures the local download, so disarm() below must run
    // before the download goes out of scope.
    if (!m_abort.arm([&download] { download.abort(); }))
        return;
    download.downloadFile(splashUrl(m_testMode), folder);
    m_abort.disarm();
}
