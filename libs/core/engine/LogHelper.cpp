/*
 * Implements the log sink with an empty body, so every text is dropped.
 */
#include "LogHelper.h"

LogHelper::LogHelper() = default;

void LogHelper::writeLog(const QString &)
{
}
