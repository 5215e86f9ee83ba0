/*
 * Maps a document type's name, public identifier and system identifier to a layout mode. The
 * public identifier is lowered once in ASCII and then checked against prefix lists and exact
 * values. The quirks tests run first, then the limited-quirks tests, and anything left is
 * NoQuirks. The order matters because the two transitional prefixes appear in both steps. With an
 * empty system identifier the first step catches them as Quirks, so only a document type that has
 * a system identifier reaches the second step and becomes LimitedQuirks.
 */
#include "DoctypeMode_p.h"

namespace {

// Every entry is lower case, since it is compared with the lowered public identifier. Each one
// matches as a prefix, so a public identifier with a language or other suffix after the final
// slashes still matches.
const char *const kQuirksPrefixes[] = {
    "+//silmaril//dtd html pro v0r11 19970101//",
    "-//as//dtd html 3.0 aswedit + extensions//",
    "-//advasoft ltd//dtd html 3.0 aswedit + extensions//",
    "-//ietf//dtd html 2.0 level 1//",
    "-//ietf//dtd html 2.0 level 2//",
    "-//ietf//dtd html 2.0 strict level 1//",
    "-//ietf//dtd html 2.0 strict level 2//",
    "-//ietf//dtd html 2.0 strict//",
    "-//ietf//dtd html 2.0//",
    "-//ietf//dtd html 2.1e//",
    "-//ietf//dtd html 3.0//",
    "-//ietf//dtd html 3.2 final//",
    "-//ietf//dtd html 3.2//",
    "-//ietf//dtd html 3//",
    "-//ietf//dtd html level 0//",
    "-//ietf//dtd html level 1//",
    "-//ietf//dtd html level 2//",
    "-//ietf//dtd html level 3//",
    "-//ietf//dtd html strict level 0//",
    "-//ietf//dtd html strict level 1//",
    "-//ietf//dtd html strict level 2//",
    "-//ietf//dtd html strict level 3//",
    "-//ietf//dtd html strict//",
    "-//ietf//dtd html//",
    "-//metrius//dtd metrius presentational//",
    "-//microsoft//dtd internet explorer 2.0 html strict//",
    "-//microsoft//dtd internet explorer 2.0 html//",
    "-//microsoft//dtd internet explorer 2.0 tables//",
    "-//microsoft//dtd internet explorer 3.0 html strict//",
    "-//microsoft//dtd internet explorer 3.0 html//",
    "-//microsoft//dtd internet explorer 3.0 tables//",
    "-//netscape comm. corp.//dtd html//",
    "-//netscape comm. corp.//dtd strict html//",
    "-//o'reilly and associates//dtd html 2.0//",
    "-//o'reilly and associates//dtd html extended 1.0//",
    "-//o'reilly and associates//dtd html extended relaxed 1.0//",
    "-//sq//dtd html 2.0 hotmetal + extensions//",
    "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
    "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
    "-//spyglass//dtd html 2.0 extended//",
    "-//sun microsystems corp.//dtd hotjava html//",
    "-//sun microsystems corp.//dtd hotjava strict html//",
    "-//w3c//dtd html 3 1995-03-24//",
    "-//w3c//dtd html 3.2 draft//",
    "-//w3c//dtd html 3.2 final//",
    "-//w3c//dtd html 3.2//",
    "-//w3c//dtd html 3.2s draft//",
    "-//w3c//dtd html 4.0 frameset//",
    "-//w3c//dtd html 4.0 transitional//",
    "-//w3c//dtd html experimental 19960712//",
    "-//w3c//dtd html experimental 970421//",
    "-//w3c//dtd w3 html//",
    "-//w3o//dtd w3 html 3.0//",
    "-//webtechs//dtd mozilla html 2.0//",
    "-//webtechs//dtd mozilla html//",
};

// These match only whole: any extra text after one of them fails the comparison.
const char *const kQuirksPublicIds[] = {
    "-//w3o//dtd w3 html strict 3.0//en//",
    "-/w3c/dtd html 4.0 transitional/en",
    "html",
};

// Quirks without a system identifier, limited quirks with one.
const char *const kTransitionalPrefixes[] = {
    "-//w3c//dtd html 4.01 frameset//",
    "-//w3c//dtd html 4.01 transitional//",
};

// These give LimitedQuirks whatever the system identifier holds.
const char *const kLimitedQuirksPrefixes[] = {
    "-//w3c//dtd xhtml 1.0 frameset//",
    "-//w3c//dtd xhtml 1.0 transitional//",
};

// The array size is a template parameter, so callers pass a whole list without a count. The loop
// returns at the first prefix that matches.
template <size_t N>
bool startsWithAny(const QByteArray &text, const char *const (&prefixes)[N])
{
    for (const char *prefix : prefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

// Whole-value equality. An empty text matches none of the lists used here.
template <size_t N>
bool isAny(const QByteArray &text, const char *const (&values)[N])
{
    for (const char *value : values) {
        if (text == value)
            return true;
    }
    return false;
}

// Only ASCII letters compare in any case.
QByteArray asciiLower(const QByteArray &text)
{
    // The copy is lowered in place and bytes outside A to Z stay as they are. For example,
    // "-//W3C//DTD HTML 4.0 Transitional//EN" becomes "-//w3c//dtd html 4.0 transitional//en",
    // which starts with a quirks prefix.
    QByteArray lower = text;
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

DoctypeMode::Mode DoctypeMode::of(const QByteArray &name, const QByteArray &publicId, const QByteArray &systemId)
{
    // Lowered once and reused by every lookup below.
    const QByteArray publicLower = asciiLower(publicId);
    // The name is compared exactly and case-sensitively, so any name other than "html" gives
    // Quirks. Only the system identifier is lowered before it is compared with the one fixed
    // value. For example, a 4.01 transitional public identifier with an empty system identifier
    // gives Quirks here.
    if (name != "html" || startsWithAny(publicLower, kQuirksPrefixes) || isAny(publicLower, kQuirksPublicIds)
        || asciiLower(systemId) == "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd"
        || (systemId.isEmpty() && startsWithAny(publicLower, kTransitionalPrefixes)))
        return Quirks;
    // The same 4.01 transitional identifier with a non-empty system identifier skips the first
    // test and lands here as LimitedQuirks.
    if (startsWithAny(publicLower, kLimitedQuirksPrefixes) || startsWithAny(publicLower, kTransitionalPrefixes))
        return LimitedQuirks;
    // An empty public identifier matches no list, so a document type named "html" with no
    // identifiers comes out NoQuirks.
    return NoQuirks;
}
