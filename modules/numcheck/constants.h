#pragma once

namespace NumCheckConstants {

// Module id of the number-check rows in the upload queue and of its cache folders.
constexpr char ModuleId[] = "bzjc";
// Client texts sent with the service login and heartbeat, and with the parameter refresh.
constexpr char LoginSource[] = "KOV-";
constexpr char ParamSource[] = "hv-";

} // namespace NumCheckConstants
