#pragma once

namespace wool {

// The anti-abuse service host: the build setting KOV_WOOL_HOST, which the environment
// variable of the same name replaces at run time (tests point it at a local server).
constexpr char ServiceHostVariable[] = "KOV_WOOL_HOST";
constexpr char DefaultServiceHost[] = KOV_WOOL_DEFAULT_HOST;

// Port text of every call; the services' port rule turns it into the service port.
constexpr char ServicePortText[] = "80";

} // namespace wool
