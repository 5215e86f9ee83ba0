#pragma once

#include <QStandardPaths>
#include <QString>

// The client's folder in the user's XDG configuration folder (~/.config/Halvane): the
// registry file and the single-instance lock.
inline QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Halvane");
}
