/*
 * Accepts only valid URLs that name a host and whose scheme, in any case, is http or https.
 */
#include "WebAddress.h"

#include <QUrl>

bool WebAddress::isWeb(const QString &address)
{
    return isWeb(QUrl(address));
}

bool WebAddress::isWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
