#pragma once

namespace RiddleConstants {

// Module id of the quick-check rows in the upload queue and of its cache folders.
constexpr char ModuleId[] = "shkj";
// The quick check's upload rows carry the empty client id: '' in the table, never NULL.
constexpr char ClientId[] = "";
// Port text of the real-number service client.
constexpr char VornPort[] = "80";

} // namespace RiddleConstants
