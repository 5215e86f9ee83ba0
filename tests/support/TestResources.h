#pragma once

// The resource file of the program folder ("halvane.rcc": style sheet, pictures), as the
// launcher registers it; tests of widgets that use ":/..." paths register it once.
namespace TestResources {

// Registers KOV_BIN_DIR/halvane.rcc; false when it is missing or unreadable.
bool registerProgramResources();

} // namespace TestResources
