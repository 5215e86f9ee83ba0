/*
 * True only for a valid URL whose scheme, in any case, is http or https.
 */
#include "WebAddress.h"

#include <QUrl>

bool WebAddress::isWeb(const QString &address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
