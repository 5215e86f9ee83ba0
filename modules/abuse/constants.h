#pragma once

#include <QString>

namespace WoolConstants {

// Module id of the anti-abuse rows in the upload queue and of its cache folders.
constexpr char ModuleId[] = "wool";

// A null QString binds as NULL, which the empty text of a queue column never matches.
inline QString nonNull(const QString &text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// The module has no provider client id: its queue rows hold the empty text.
inline QString noClientId()
{
    return nonNull(QString());
}

} // namespace WoolConstants
