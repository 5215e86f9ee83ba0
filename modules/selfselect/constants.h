#pragma once

namespace ZxshConstants {

// Port text of the workbench and real-number service.
constexpr char VornPort[] = "86";
// Client text of the task query: this tag immediately followed by the version.
constexpr char TaskSource[] = "hv";
// Task type of the self-selected tasks in the task query.
constexpr char TaskType[] = "3";

} // namespace ZxshConstants
