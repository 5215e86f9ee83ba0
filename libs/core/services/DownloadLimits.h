#pragma once

#include <core/engine/kovcore_global.h>

#include <QtGlobal>

// The bounds of every download besides its stall time-out: a byte cap that suits what is
// fetched and a deadline for the whole transfer. Past either the download has failed and
// nothing is kept (HttpDownload stores nothing under the final name, the document fetch
// gives no text).
//
// Documents: the data-configuration and the version document are a few KB, but the lists of
// the configuration may grow: 8 MiB, within 10000 ms, take 10,000 entries in each of its four
// lists (some 3 MB); the widest document the XML bounds (XmlBounds) admit at that size adds
// some 125 MiB at its peak while it is read. Splash picture: 4 MiB, within 60000 ms. Web
// cache: a page 2 MiB, each picture, script or style sheet it names 4 MiB, each within
// 60000 ms. A web panel: each reply its page loads, 4 MiB within 60000 ms, as a file of the
// web cache.
//
// The environment variables override the defaults (tests lower them); a value that is not a
// positive number keeps the default. Read when a download is made.
class KOVCORE_EXPORT DownloadLimits
{
public:
    static constexpr qint64 DefaultDocumentCap = qint64(8) * 1024 * 1024;
    static constexpr int DefaultDocumentDeadline = 10000;
    static constexpr qint64 DefaultSplashCap = qint64(4) * 1024 * 1024;
    static constexpr qint64 DefaultWebPageCap = qint64(2) * 1024 * 1024;
    static constexpr qint64 DefaultWebFileCap = qint64(4) * 1024 * 1024;
    static constexpr int DefaultFileDeadline = 60000;

    static constexpr char DocumentCapVariable[] = "KOV_DOCUMENT_CAP";
    static constexpr char DocumentDeadlineVariable[] = "KOV_DOCUMENT_DEADLINE_MS";
    static constexpr char SplashCapVariable[] = "KOV_SPLASH_CAP";
    static constexpr char WebPageCapVariable[] = "KOV_WEB_PAGE_CAP";
    static constexpr char WebFileCapVariable[] = "KOV_WEB_FILE_CAP";
    static constexpr char FileDeadlineVariable[] = "KOV_DOWNLOAD_DEADLINE_MS";

    // Bytes.
    static qint64 documentCap();
    static qint64 splashCap();
    static qint64 webPageCap();
    static qint64 webFileCap();
    // Milliseconds: the document fetch, and each file of HttpDownload or reply of a web panel.
    static int documentDeadline();
    static int fileDeadline();
};
