#pragma once

#include <QByteArray>
#include <QLatin1String>

// The characters a page or a style sheet spells, read from its bytes (in an encoding that
// keeps ASCII as it is) the way the engine reads them before it takes an address from them:
// character references ("&#58;", "&#x3a", "&colon;", "&bsol;", "&Tab;", "&NewLine;"), CSS
// escapes ("\3a ", "\:", a backslash before a line break), escapes spelled by references
// ("&#92;3a"), and without the tabs and line breaks an address parser drops. Read from any
// byte position; where that is inside another character's spelling, the reading may find
// more than the engine does, never less.
class MarkupText
{
public:
    explicit MarkupText(const QByteArray &bytes) : m_bytes(bytes) {}

    // Whether the characters from pos spell word (ASCII letters in either case, other
    // characters as they are); *end is then the position after its last character.
    bool spells(int pos, QLatin1String word, int *end) const;
    // The character at pos, after the tabs and line breaks an address parser drops; *next is
    // the position after it. -1 at the end.
    int read(int pos, int *next) const;

private:
    // A character reference or a plain byte.
    int referenceAt(int pos, int *next) const;
    // A CSS escape of characters read by referenceAt(), or one of those characters.
    int escapeAt(int pos, int *next) const;

    const QByteArray &m_bytes;
};
