#pragma once

#include <QString>

namespace checktabs {

// Addresses from settings that the server refreshes are opened or loaded only when they are
// web addresses.
class WebAddress
{
public:
    // True for an absolute http or https address with a host.
    static bool isWeb(const QString &address);
};

} // namespace checktabs
