#pragma once

#include <QString>

namespace WoolConstants {

// Module id of the anti-abuse rows in the upload queue and of its cache folders.
constexpr char ModuleId[] = "wool";
// Account map keys.
constexpr char UserCodeKey[] = "usercode";
constexpr char SsoHashKey[] = "ssohash";

// The module has no provider client id: its queue rows hold the empty text, which a null
// QString would not match (it binds as NULL).
inline QString noClientId()
{
    return QString(QLatin1String(""));
}

} // namespace WoolConstants
