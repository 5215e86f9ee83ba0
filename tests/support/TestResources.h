#pragma once

// The resource file of the program folder ("halvane.rcc": style sheet, pictures) and the look
// the launcher gives the application; widget tests set up the same, so that their widgets and
// pictures look as the users see them.
namespace TestResources {

// Registers KOV_BIN_DIR/halvane.rcc; false when it is missing or unreadable.
bool registerProgramResources();

// Registers the resource file, applies its style sheet to the application and installs Qt's
// Chinese texts; false when one of them is missing.
bool applyProgramLook();

} // namespace TestResources
