#pragma once

#include "probelink_global.h"

class QString;

namespace probe {

// A stand-in service client for the tests: it compiles in the shared reply classes, as
// probe::RespChangePass and so on, and writes the system's debug line, linking nothing else
// of the system.
class PROBELINK_EXPORT ProbeLink
{
public:
    static void writeDebugLine(const QString &text);
};

} // namespace probe
