/*
 * Passes a probe-client debug line to the shared DebugLine writer.
 */
#include "ProbeLink.h"

#include <base/DebugLine.h>

namespace probe {

void ProbeLink::writeDebugLine(const QString &text)
{
    DebugLine::write(text);
}

} // namespace probe
