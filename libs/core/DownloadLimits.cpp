/*
 * Gives each download limit by asking BoundSetting with the limit's variable name and default:
 * four size caps as qint64 through value, two deadlines as int through milliseconds. Nothing is
 * kept here; each call asks again.
 */
#include "DownloadLimits.h"

#include <base/BoundSetting.h>

qint64 DownloadLimits::documentCap()
{
    return BoundSetting::value(DocumentCapVariable, DefaultDocumentCap);
}

qint64 DownloadLimits::splashCap()
{
    return BoundSetting::value(SplashCapVariable, DefaultSplashCap);
}

qint64 DownloadLimits::webPageCap()
{
    return BoundSetting::value(WebPageCapVariable, DefaultWebPageCap);
}

qint64 DownloadLimits::webFileCap()
{
    return BoundSetting::value(WebFileCapVariable, DefaultWebFileCap);
}

int DownloadLimits::documentDeadline()
{
    return BoundSetting::milliseconds(DocumentDeadlineVariable, DefaultDocumentDeadline);
}

int DownloadLimits::fileDeadline()
{
    return BoundSetting::milliseconds(FileDeadlineVariable, DefaultFileDeadline);
}
