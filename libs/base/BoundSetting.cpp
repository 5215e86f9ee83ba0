/*
 * Reads positive whole-number settings from environment variables, falling back when unset, not a
 * number, or not above zero.
 */
#include "BoundSetting.h"

#include <QByteArray>

#include <limits>

qint64 BoundSetting::value(const char *variable, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qgetenv(variable).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

int BoundSetting::milliseconds(const char *variable, int fallback)
{
    // Large values are capped rather than wrapped, e.g. 5000000000 gives INT_MAX.
    return int(qMin<qint64>(value(variable, fallback), std::numeric_limits<int>::max()));
}
