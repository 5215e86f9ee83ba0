#pragma once

// Qt's own texts (standard buttons of message boxes, the file dialog, context menus) in
// Simplified Chinese, whatever the system locale: the whole interface is Chinese.
namespace QtTranslations {

// Loads Qt's Simplified Chinese catalogue from Qt's translations folder into a translator
// owned by the application and installs it. Call once, after the application object is built;
// false when the catalogue is missing (the texts then stay English).
bool installChinese();

} // namespace QtTranslations
