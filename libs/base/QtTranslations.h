#pragma once

// Qt's own texts (standard buttons of message boxes, the file dialog, context menus) in
// Simplified Chinese, whatever the system locale: the whole interface is Chinese.
namespace QtTranslations {

// Loads Qt's Simplified Chinese catalogue from Qt's translations folder into a translator
// owned by the application and installs it. Call once, after the application object is built;
// false when the catalogue is missing (the texts then stay English).
bool installChinese();

// Dates in Chinese as well (the file dialog's date column): Qt takes them from the system
// locale, which it reads from the environment once, so this lets Qt read LC_TIME as
// zh_CN.UTF-8 and then puts the environment back as it was. Call it first in main(), before
// the application object. The C library's locale and the programs the client starts keep the
// user's settings; a user's LC_ALL, which overrides every category, is left to win.
void useChineseDates();

} // namespace QtTranslations
