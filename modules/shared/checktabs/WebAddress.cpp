/*
 * Accepts an address only when strict URL parsing succeeds, it names a host, and its scheme is
 * http or https in any case.
 */
#include "WebAddress.h"

#include <QUrl>

namespace checktabs {

bool WebAddress::isWeb(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace checktabs
