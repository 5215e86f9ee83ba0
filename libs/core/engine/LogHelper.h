#pragma once

#include "kovcore_global.h"

class QString;

// The log sink of the configuration-document reader. The texts it receives are dropped: the
// client writes no log file.
class KOVCORE_EXPORT LogHelper
{
public:
    LogHelper();

    static void writeLog(const QString &text);
};
