#include "SignOnHash.h"

QString SignOnHash::of(const QMap<QString, QString> &info)
{
    const QString hash = info.value(QStringLiteral("ssohash"));
    return hash.isEmpty() ? info.value(QStringLiteral("userhash")) : hash;
}
