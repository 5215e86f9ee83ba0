#pragma once

#include "BrowserStandIn.h"
#include "ScopedEnvironment.h"

#include <QDesktopServices>
#include <QUrl>

// A machine without a browser, for a scope: the stand-in's schemes are taken off it, and PATH is
// emptied, so that no platform finds a browser to start (the offscreen platform of the tests
// starts none at all). At the end the stand-in, when given, takes http and https again.
// holds() checks the seam: QDesktopServices::openUrl() then answers false, as it does on a
// desktop without a default browser.
class NoBrowser
{
public:
    explicit NoBrowser(BrowserStandIn *standIn = nullptr)
        : m_standIn(standIn)
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    ~NoBrowser()
    {
        for (const char *scheme : kSchemes) {
            if (m_standIn)
                QDesktopServices::setUrlHandler(QLatin1String(scheme), m_standIn, "open");
        }
    }
    NoBrowser(const NoBrowser &) = delete;
    NoBrowser &operator=(const NoBrowser &) = delete;

    static bool holds() { return !QDesktopServices::openUrl(QUrl(QStringLiteral("http://127.0.0.1:9/"))); }

private:
    static constexpr const char *kSchemes[] = {"http", "https"};

    BrowserStandIn *m_standIn;
    ScopedEnvironment m_path{"PATH", QByteArray("")};
};
