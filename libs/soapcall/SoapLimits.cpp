#include "SoapLimits.h"

#include <QByteArray>

#include <limits>

namespace {

qint64 positiveSetting(const char *variable, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qgetenv(variable).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

qint64 SoapLimits::replyCap()
{
    return positiveSetting(ReplyCapVariable, DefaultReplyCap);
}

int SoapLimits::deadline()
{
    return int(qMin<qint64>(positiveSetting(DeadlineVariable, DefaultDeadline), std::numeric_limits<int>::max()));
}

int SoapLimits::shortDeadline()
{
    return int(qMin<qint64>(positiveSetting(ShortDeadlineVariable, DefaultShortDeadline), std::numeric_limits<int>::max()));
}
