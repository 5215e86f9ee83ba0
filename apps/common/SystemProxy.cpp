/*
 * Installs the user's Windows proxy setting for the application: applySystemProxy reads the key
 * systemProxyKey names and changes the application proxy only when the setting is enabled and
 * valid.
 */
#include "SystemProxy.h"

#include <base/DebugLine.h>
#include <win/Registry.h>

#include <QNetworkProxy>
#include <QRegularExpression>
#include <QStringList>

QString systemProxyKey()
{
    return QStringLiteral("HKEY_CURRENT_USER/Software/Microsoft/Windows/CurrentVersion/Internet Settings");
}

void applySystemProxy()
{
    const Registry registry;
    const QString key = systemProxyKey();
    // A missing ProxyEnable defaults to 0, so only a stored 1 goes on.
    if (registry.value(key, QStringLiteral("ProxyEnable"), 0).toString() != QLatin1String("1"))
        return;
    // Empty parts are kept, so ":8080" gives an empty host, which the check below rejects; parts
    // after the second are ignored.
    const QStringList parts = registry.value(key, QStringLiteral("ProxyServer"), QString())
                                  .toString()
                                  .split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return;
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    const QString host = parts.at(0);
    bool valid = false;
    const uint port = parts.at(1).toUInt(&valid);
    // A proxy without a host, or with a port that does not exist, would break every request.
    if (host.isEmpty() || !digits.match(parts.at(1)).hasMatch() || !valid || port > 65535)
        return;
    DebugLine::write(host + QLatin1Char(' ') + QString::number(port));
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(port)));
}
