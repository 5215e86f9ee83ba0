#pragma once

#include <QByteArray>

// The characters the parser (gumbo) reads as U+FFFD and the engine keeps as they are: control
// characters but white space and NUL (U+0001 to U+0008, U+000B, U+000E to U+001F, U+007F to
// U+009F: windows-1252's five bytes that name no character among them) and noncharacters
// (U+FDD0 to U+FDEF, and the last two of each plane). Before the parse each is put in the
// place of a character of private use it stands for (from U+10FC00), and back once written.
// A page that holds one of those characters of its own keeps the parser's way. Linear in the
// text.
class KeptCharacters
{
public:
    // utf8 with each kept character in the place of its stand-in; utf8 itself when it holds
    // none, or holds a stand-in of its own.
    static QByteArray hide(const QByteArray &utf8);
    // written with each stand-in back as the character it stands for; one at a place no kept
    // character has, which only the page's own reference gives, as a reference.
    static QByteArray restore(const QByteArray &written);
};
