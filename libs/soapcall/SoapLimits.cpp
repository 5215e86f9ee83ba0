/*
 * Each bound is read through BoundSetting from its environment variable, with the class's default
 * constant as the fallback; deadlines are in milliseconds.
 */
#include "SoapLimits.h"

#include <base/BoundSetting.h>

qint64 SoapLimits::replyCap()
{
    return BoundSetting::value(ReplyCapVariable, DefaultReplyCap);
}

int SoapLimits::deadline()
{
    return BoundSetting::milliseconds(DeadlineVariable, DefaultDeadline);
}

int SoapLimits::shortDeadline()
{
    return BoundSetting::milliseconds(ShortDeadlineVariable, DefaultShortDeadline);
}
