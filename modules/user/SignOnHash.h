#pragma once

#include <QMap>
#include <QString>

// The sign-on hash of an account map: "ssohash", the key of the map the sign-in dialog
// emits, or else "userhash"; "" when the map holds neither.
class SignOnHash
{
public:
    static QString of(const QMap<QString, QString> &info);
};
