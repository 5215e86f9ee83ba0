#pragma once

#include <QByteArray>
#include <QLatin1String>

#include <vector>

// The characters a page or a style sheet spells, read from its bytes (in an encoding that
// keeps ASCII as it is) the way the engine reads them before it takes an address from them:
// character references ("&#58;", "&#x3a", "&colon;", "&bsol;", "&Tab;", "&NewLine;"), CSS
// escapes ("\3a ", "\:", a backslash before a line break), escapes spelled by references
// ("&#92;3a"), and without the tabs and line breaks an address parser drops. Read from any
// byte position; where that is inside another character's spelling, the reading may find
// more than the engine does, never less.
//
// Each position's spelling is read once and kept, and a run of dropped characters once walked
// leads straight to the character after it, so that reading from every position of the bytes
// takes time in proportion to their length (and 8 bytes a byte), whatever they spell: a run of
// "&Tab;" or of escaped line breaks would otherwise be walked again from each of its characters.
class MarkupText
{
public:
    explicit MarkupText(const QByteArray &bytes);

    // Whether the characters from pos spell word (ASCII letters in either case, other
    // characters as they are); *end is then the position after its last character.
    bool spells(int pos, QLatin1String word, int *end);
    // The character at pos, after the tabs and line breaks an address parser drops; *next is
    // the position after it. -1 at the end.
    int read(int pos, int *next);

private:
    // A character reference or a plain byte.
    int referenceAt(int pos, int *next) const;
    // A CSS escape of characters read by referenceAt(), or one of those characters.
    int escapeAt(int pos, int *next) const;
    // The character whose spelling begins at pos (pos < size), read once.
    int characterAt(int pos);

    const QByteArray &m_bytes;
    // Per position, once read: the character spelled there, and the position after its
    // spelling; for a dropped character, the position of the first kept one (or the end) that
    // follows it, once a read has passed it.
    std::vector<int> m_character;
    std::vector<int> m_next;
};
