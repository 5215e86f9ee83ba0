#pragma once

#include "BrowserStandIn.h"
#include "ScopedEnvironment.h"

#include <core/widgets/BrowserLink.h>

#include <QDesktopServices>

// A machine without a browser, for a scope: the stand-in is taken off BrowserLink and Qt's own
// openers, PATH is emptied and DEFAULT_BROWSER and BROWSER unset, so that no opener is found. At
// the end the stand-in, when given, takes the addresses again.
class NoBrowser
{
public:
    explicit NoBrowser(BrowserStandIn *standIn = nullptr)
        : m_standIn(standIn)
    {
        BrowserLink::setStandIn(nullptr);
        for (const char *scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    ~NoBrowser()
    {
        if (!m_standIn)
            return;
        BrowserLink::setStandIn(m_standIn);
        for (const char *scheme : kSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), m_standIn, "open");
    }
    NoBrowser(const NoBrowser &) = delete;
    NoBrowser &operator=(const NoBrowser &) = delete;

private:
    static constexpr const char *kSchemes[] = {"http", "https"};

    BrowserStandIn *m_standIn;
    ScopedEnvironment m_path{"PATH", QByteArray("")};
    ScopedEnvironment m_defaultBrowser{"DEFAULT_BROWSER", QByteArray()};
    ScopedEnvironment m_browser{"BROWSER", QByteArray()};
};
