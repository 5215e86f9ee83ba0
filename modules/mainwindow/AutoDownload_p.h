#pragma once

#include "AbortSwitch_p.h"

#include <QThread>

// Runs once in the background at start: fetches the current splash picture into the splash
// cache folder (within the splash cap and the download deadline of DownloadLimits), then
// refreshes the server-parameter groups "vorn2" and "sso".
class AutoDownload : public QThread
{
    Q_OBJECT

public:
    explicit AutoDownload(QObject *parent = nullptr);

    // Test mode fetches the test picture.
    void setStartMode(bool testMode);
    // Any thread: skips the steps not begun and ends the refresh under way.
    void abort();

    // The picture's address: the application host (of "appconfig_url") at its port, 86 when
    // it names none, path "/test/splash.jpg" or "/product/splash.jpg".
    static QString splashUrl(bool testMode);

protected:
    void run() override;

private:
    void downloadSplash();

    bool m_testMode = false;
    AbortSwitch m_abort;
};
