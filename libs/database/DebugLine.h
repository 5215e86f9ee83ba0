#pragma once

#include "kovdatabase_global.h"

class QString;

// The system's debug line, shared by every library: the local time "yyyy-MM-dd HH:mm:ss" in
// double quotes, a blank, then the text.
class KOVDATABASE_EXPORT DebugLine
{
public:
    static void write(const QString &text);
};
