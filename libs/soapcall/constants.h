#pragma once

namespace SoapCallConstants {

// Port of every service call whose port text is one to four digits. The environment
// variable of this name overrides it (tests point the clients at a local server).
constexpr char ServicePortVariable[] = "KOV_SERVICE_PORT";
constexpr int DefaultServicePort = 86;
// Port of every other port text.
constexpr int FallbackPort = 80;

constexpr char ServicePath[] = "/wsdl";

// Reply text of a call cancelled before its answer arrived.
constexpr char AbortText[] = "ABORT";

} // namespace SoapCallConstants
