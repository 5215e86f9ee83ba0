/*
 * Supplies Thing's fixed wait and look intervals and readAll's check of path, item count and
 * environment.
 */
#include "Thing.h"

namespace thing {

namespace {
constexpr int kWaitMs = 5000;
constexpr int kLookEvery = 64;
constexpr int kLookMs = 20;
}

bool Thing::readAll(const QString &path)
{
    return !path.isEmpty() && m_read < MaxItems && m_read % kLookEvery == 0
        && qEnvironmentVariableIsSet("KOV_THING_CAP");
}

int Thing::waitMs()
{
    // Half of kWaitMs: 5000 / 2 gives 2500 ms.
    return kWaitMs / 2;
}

int Thing::lookMs()
{
    return kLookMs;
}

void stopWhenAsked()
{
}

} // namespace thing
