#pragma once

#include <QByteArray>

// The characters the parser (gumbo) reads as U+FFFD and the engine keeps as they are: control
// characters but white space and NUL (U+0001 to U+0008, U+000B, U+000E to U+001F, U+007F to
// U+009F: windows-1252's five bytes that name no character among them) and noncharacters
// (U+FDD0 to U+FDEF, and the last two of each plane). Before the parse each is put in the
// place of a character of private use it stands for, and back once written. The stand-ins are
// a block of 256 characters of planes 16 and 15 that the page neither holds nor names by a
// numeric reference anywhere (U+10FC00 to U+10FCFF where it can), so that the page's own
// characters there stay what they are; a page that touches every such block keeps the
// parser's way. Linear in the text.
class KeptCharacters
{
public:
    explicit KeptCharacters(const QByteArray &utf8);

    // utf8 with each kept character in the place of its stand-in; utf8 itself when it holds
    // none, or no block is free.
    const QByteArray &hidden() const { return m_hidden; }
    // written with each stand-in back as the character it stands for; one at a place no kept
    // character has, which nothing but the parse could give, as a reference.
    QByteArray restore(const QByteArray &written) const;

private:
    // The first of the stand-ins; 0 for none.
    uint m_base = 0;
    QByteArray m_hidden;
};
