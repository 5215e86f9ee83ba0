#pragma once

#include <QtGlobal>

// A cap or a deadline of the program that the environment may override, so that tests can
// lower it: the value of variable when it is a positive number, else fallback.
class BoundSetting
{
public:
    static qint64 value(const char *variable, qint64 fallback);
    // The same, for milliseconds handed to timers (at most INT_MAX).
    static int milliseconds(const char *variable, int fallback);
};
