/*
 * Maps charset labels to the engine's sets, and decodes and encodes text in them the way the
 * engine reads them. A registry, built once on first use, files lower-cased labels under a set's
 * first name: first the engine's own Latin-1, UTF-8, UTF-16 and x-user-defined labels, then each
 * ICU converter's MIME or IANA name and aliases, then the engine's extra names. Whichever label is
 * filed first wins, so this order decides which set a contested label names. forLabel trims a
 * label and looks it up. Sets of kind Icu open their converter anew for each lookup, decode and
 * encode, so no converter is shared between calls.
 */
#include "HtmlCharset_p.h"

#include <QHash>
#include <QTextCodec>

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// windows-1252's bytes 0x80 to 0x9F as the engine reads them: the five that name no character
// stand for the control characters of their own value.
const char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The engine's own names of its Latin-1, UTF-8 and UTF-16 sets, which it registers before
// ICU's: a label of these keeps them whatever ICU calls it.
const char *const kLatin1Names[][2] = {
    {"windows-1252", "windows-1252"}, {"ISO-8859-1", "ISO-8859-1"}, {"US-ASCII", "US-ASCII"},
    {"WinLatin1", "windows-1252"}, {"ibm-1252", "windows-1252"}, {"ibm-1252_P100-2000", "windows-1252"},
    {"CP819", "ISO-8859-1"}, {"IBM819", "ISO-8859-1"}, {"csISOLatin1", "ISO-8859-1"}, {"iso-ir-100", "ISO-8859-1"},
    {"iso_8859-1:1987", "ISO-8859-1"}, {"l1", "ISO-8859-1"}, {"latin1", "ISO-8859-1"}, {"iso8859-1", "ISO-8859-1"},
    {"x-ansi", "US-ASCII"}, {"ANSI_X3.4-1968", "US-ASCII"}, {"ANSI_X3.4-1986", "US-ASCII"},
    {"ISO_646.irv:1991", "US-ASCII"}, {"ISO646-US", "US-ASCII"}, {"US", "US-ASCII"}, {"cp367", "US-ASCII"},
    {"csASCII", "US-ASCII"}, {"ascii", "US-ASCII"}, {"ibm-367", "US-ASCII"}, {"iso_646.irv:1983", "US-ASCII"},
    {"iso-ir-6", "US-ASCII"}};
// Filed under UTF-8 before ICU's names are added, so ICU cannot give any of these to another
// converter.
const char *const kUtf8Names[] = {"UTF-8", "unicode11utf8", "unicode20utf8", "utf8", "x-unicode20utf8"};

// The names the engine adds to ICU's, each with the set it stands for.
const char *const kMoreNames[][2] = {
    {"macroman", "macintosh"}, {"x-mac-roman", "macintosh"}, {"maccyrillic", "x-mac-cyrillic"},
    {"x-mac-ukrainian", "x-mac-cyrillic"}, {"cn-big5", "Big5"}, {"x-x-big5", "Big5"}, {"cn-gb", "GBK"},
    {"csgb231280", "GBK"}, {"x-euc-cn", "GBK"}, {"x-gbk", "GBK"}, {"csISO88598I", "ISO-8859-8-I"},
    {"koi", "KOI8-R"}, {"logical", "ISO-8859-8-I"}, {"visual", "ISO-8859-8"}, {"winarabic", "windows-1256"},
    {"winbaltic", "windows-1257"}, {"wincyrillic", "windows-1251"}, {"iso-8859-11", "windows-874"},
    {"iso8859-11", "windows-874"}, {"dos-874", "windows-874"}, {"wingreek", "windows-1253"},
    {"winhebrew", "windows-1255"}, {"winlatin2", "windows-1250"}, {"winturkish", "windows-1254"},
    {"winvietnamese", "windows-1258"}, {"x-cp1250", "windows-1250"}, {"x-cp1251", "windows-1251"},
    {"x-euc", "EUC-JP"}, {"x-windows-949", "windows-949"}, {"KSC5601", "windows-949"},
    {"x-uhc", "windows-949"}, {"shift-jis", "Shift_JIS"}, {"dos-720", "cp864"}, {"jis7", "ISO-2022-JP"},
    {"ISO8859-1", "ISO-8859-1"}, {"ISO8859-2", "ISO-8859-2"}, {"ISO8859-3", "ISO-8859-3"},
    {"ISO8859-4", "ISO-8859-4"}, {"ISO8859-5", "ISO-8859-5"}, {"ISO8859-6", "ISO-8859-6"},
    {"ISO8859-7", "ISO-8859-7"}, {"ISO8859-8", "ISO-8859-8"}, {"ISO8859-8-I", "ISO-8859-8-I"},
    {"ISO8859-9", "windows-1254"}, {"ISO8859-10", "ISO-8859-10"}, {"ISO8859-13", "ISO-8859-13"},
    {"ISO8859-14", "ISO-8859-14"}, {"ISO8859-15", "ISO-8859-15"}};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// ICU's name of a converter as the engine files it: the MIME name, else the IANA one, with the
// sets the engine reads as larger ones in their place; null for a converter the engine leaves.
const char *webName(const char *converter, bool *overridden)
{
    // The MIME name is preferred; the IANA one is tried only when ICU has no MIME name or reports
    // an error, and a converter with neither is not filed at all.
    UErrorCode error = U_ZERO_ERROR;
    const char *name = ucnv_getStandardName(converter, "MIME", &error);
    if (U_FAILURE(error) || !name) {
        error = U_ZERO_ERROR;
        name = ucnv_getStandardName(converter, "IANA", &error);
        if (U_FAILURE(error) || !name)
            return nullptr;
    }
    *overridden = true;
    // Once overridden is set, addIcu files this converter's labels under the larger set's name but
    // files no decoder for it, so that name keeps its own converter.
    if (std::strcmp(name, "GB2312") == 0 || std::strcmp(name, "GB_2312-80") == 0)
        return "GBK";
    if (std::strcmp(name, "KSC_5601") == 0 || std::strcmp(name, "EUC-KR") == 0 || std::strcmp(name, "cp1363") == 0)
        return "windows-949";
    // Compared in any case, unlike the other names.
    if (qstricmp(name, "iso-8859-9") == 0)
        return "windows-1254";
    if (std::strcmp(name, "TIS-620") == 0)
        return "windows-874";
    *overridden = false;
    return name;
}

// Lets unique_ptr close a converter with ucnv_close when it goes out of scope.
struct ConverterCloser
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const QByteArray &name)
{
    UErrorCode error = U_ZERO_ERROR;
    // A reported error gives an empty Converter, so callers only test it for null.
    Converter converter(ucnv_open(name.constData(), &error));
    return U_FAILURE(error) ? Converter() : std::move(converter);
}

// GBK's 0xA3A0, which ICU decodes to a character of private use, is the engine's
// ideographic space.
bool spacesPrivateUse(const QByteArray &name)
{
    // GBK is compared exactly, as the registry files it; gb18030 in any case.
    return name == "GBK" || name.compare("gb18030", Qt::CaseInsensitive) == 0;
}

void appendReference(QByteArray &out, uint codePoint)
{
    // For example, code point 0x20AC appends "&#8364;".
    out += "&#" + QByteArray::number(codePoint) + ';';
}

} // namespace

// The engine's table of sets: each label, in any case, names a set by its first name, and each
// set's first name its decoder; a name already filed keeps its set.
struct HtmlCharset::Registry
{
    // Lower-cased label to the first name filed for its set.
    QHash<QByteArray, QByteArray> names;
    // First name to its set, whose m_name is that first name.
    QHash<QByteArray, HtmlCharset> sets;

    Registry()
    {
        for (const auto &name : kLatin1Names)
            addName(name[0], name[1]);
        // The three keep separate names but all decode as windows-1252.
        for (const char *name : {"windows-1252", "ISO-8859-1", "US-ASCII"})
            addSet(name, HtmlCharset(Kind::Windows1252, name));
        for (const char *name : kUtf8Names)
            addName(name, "UTF-8");
        addSet("UTF-8", HtmlCharset(Kind::Utf8, "UTF-8"));
        // The UTF-16 labels with no byte order, "unicodeFFFE" excepted, are filed as
        // little-endian.
        addName("UTF-16LE", "UTF-16LE");
        addName("UTF-16BE", "UTF-16BE");
        for (const char *name : {"ISO-10646-UCS-2", "UCS-2", "UTF-16", "Unicode", "csUnicode", "unicodeFEFF"})
            addName(name, "UTF-16LE");
        addName("unicodeFFFE", "UTF-16BE");
        // Marked wide here; ICU sets learn this in find.
        addSet("UTF-16LE", HtmlCharset(Kind::Utf16LE, "UTF-16LE", QByteArray(), true));
        addSet("UTF-16BE", HtmlCharset(Kind::Utf16BE, "UTF-16BE", QByteArray(), true));
        addName("x-user-defined", "x-user-defined");
        addSet("x-user-defined", HtmlCharset(Kind::UserDefined, "x-user-defined"));
        // Runs after the engine's own names, so ICU's aliases cannot take those labels.
        addIcu();
        // UTF-7 is never taken: a page in it could hide markup.
        const QByteArray utf7 = names.value("utf-7");
        // Erasing through the returned iterator removes every label that leads to UTF-7 in a
        // single pass.
        for (auto name = names.begin(); name != names.end();) {
            if (name.value() == utf7)
                name = names.erase(name);
            else
                ++name;
        }
        sets.remove(utf7);
    }

    void addName(const char *alias, const char *name)
    {
        // The engine leaves out ICU's labels with options and "8859_1".
        if (std::strchr(alias, ',') || std::strcmp(alias, "8859_1") == 0)
            return;
        // Resolves name to the first name already filed for it, so an alias of an alias ends at
        // one name; for example "ISO8859-9" is filed under whatever "windows-1254" already
        // resolves to.
        const QByteArray first = names.value(QByteArray(name).toLower(), QByteArray(name));
        const QByteArray key = QByteArray(alias).toLower();
        // An existing label is never replaced: the first filing wins.
        if (!names.contains(key))
            names.insert(key, first);
    }

    void addSet(const char *name, const HtmlCharset &set)
    {
        const QByteArray first = names.value(QByteArray(name).toLower());
        // A set is filed only under a name some label already reaches, and only once.
        if (!first.isEmpty() && !sets.contains(first)) {
            HtmlCharset filed = set;
            // The set is renamed to the first name, so name() agrees with the registry.
            filed.m_name = first;
            sets.insert(first, filed);
        }
    }

    void addIcu()
    {
        // Filed before ICU's converters, so ISO-8859-8-I stays a name of its own; its decoder is
        // ICU's canonical IANA converter for it.
        addName("ISO-8859-8-I", "ISO-8859-8-I");
        UErrorCode error = U_ZERO_ERROR;
        const char *hebrew = ucnv_getCanonicalName("ISO-8859-8-I", "IANA", &error);
        if (U_SUCCESS(error) && hebrew)
            addSet("ISO-8859-8-I", icuSet(hebrew));
        const int32_t count = ucnv_countAvailable();
        for (int32_t i = 0; i < count; ++i) {
            const char *converter = ucnv_getAvailableName(i);
            bool overridden = false;
            const char *name = webName(converter, &overridden);
            if (!name)
                continue;
            addName(name, name);
            error = U_ZERO_ERROR;
            // The error is reset after each alias, so a failure on one alias does not end the
            // loop.
            const uint16_t aliases = ucnv_countAliases(converter, &error);
            for (uint16_t j = 0; U_SUCCESS(error) && j < aliases; ++j) {
                const char *alias = ucnv_getAlias(converter, j, &error);
                if (U_SUCCESS(error) && alias != name)
                    addName(alias, name);
                error = U_ZERO_ERROR;
            }
            // An overridden converter files no decoder, so the larger set is decoded by its own
            // converter.
            if (!overridden)
                addSet(name, icuSet(converter));
        }
        // Added after ICU's names, so each of these fills only a label ICU left free.
        for (const auto &more : kMoreNames)
            addName(more[0], more[1]);
        // The names that webName points TIS-620 and the Korean sets at get these converters,
        // unless a set is already filed under them.
        addSet("windows-874", icuSet("windows-874-2000"));
        addSet("windows-949", icuSet("windows-949-2000"));
    }

    static HtmlCharset icuSet(const char *converter)
    {
        // The name stays empty here; addSet gives the set its first name.
        return HtmlCharset(Kind::Icu, QByteArray(), converter);
    }

    HtmlCharset find(const QByteArray &label) const
    {
        const QByteArray name = names.value(label.toLower());
        HtmlCharset set = name.isEmpty() ? HtmlCharset() : sets.value(name);
        // An unknown label yields Kind::None and returns here, as do the sets decoded without ICU.
        if (set.m_kind != Kind::Icu)
            return set;
        const Converter converter = openConverter(set.m_converter);
        // A converter ICU cannot open makes the label unknown rather than leaving a set that
        // cannot decode.
        if (!converter)
            return HtmlCharset();
        // More than one byte per character at the least: ICU's UTF-16 and UTF-32 converters, for
        // example, which encode then refuses.
        set.m_wide = ucnv_getMinCharSize(converter.get()) > 1;
        return set;
    }
};

const HtmlCharset::Registry &HtmlCharset::registry()
{
    // A function-local static: built on the first call, and only once even if threads call it
    // together.
    static const Registry filed;
    return filed;
}

HtmlCharset HtmlCharset::forLabel(const QByteArray &label)
{
    int start = 0;
    int end = label.size();
    // Only the HTML white space of isSpace is trimmed, at both ends.
    while (start < end && isSpace(label.at(start)))
        ++start;
    while (end > start && isSpace(label.at(end - 1)))
        --end;
    // The engine takes no name longer than 63 characters.
    if (start == end || end - start > 63)
        return HtmlCharset();
    return registry().find(label.mid(start, end - start));
}

HtmlCharset HtmlCharset::utf8()
{
    // Built directly, with no registry lookup and no ICU.
    return HtmlCharset(Kind::Utf8, "UTF-8");
}

HtmlCharset HtmlCharset::windows1252()
{
    return HtmlCharset(Kind::Windows1252, "windows-1252");
}

QString HtmlCharset::decode(const char *bytes, int size) const
{
    switch (m_kind) {
    case Kind::None:
        break;
    case Kind::Windows1252:
    case Kind::UserDefined: {
        // One character per byte, written in place.
        QString text(size, Qt::Uninitialized);
        QChar *out = text.data();
        for (int i = 0; i < size; ++i) {
            const uchar byte = uchar(bytes[i]);
            if (byte < 0x80)
                out[i] = QChar(byte);
            else if (m_kind == Kind::UserDefined)
                out[i] = QChar(0xF700 + byte);
            else
                out[i] = byte < 0xA0 ? QChar(kWindows1252High[byte - 0x80]) : QChar(byte);
        }
        return text;
    }
    case Kind::Utf8:
        return QString::fromUtf8(bytes, size);
    case Kind::Utf16LE:
    case Kind::Utf16BE: {
        // As in the engine, a mark at the start stays a character of the text.
        QTextCodec *codec = QTextCodec::codecForName(m_kind == Kind::Utf16LE ? "UTF-16LE" : "UTF-16BE");
        return codec->toUnicode(bytes, size, nullptr);
    }
    case Kind::Icu: {
        const Converter converter = openConverter(m_converter);
        if (!converter)
            break;
        // Fallback mappings are taken too, as the engine decodes them.
        ucnv_setFallback(converter.get(), true);
        // One more unit than the bytes, leaving room for the terminating zero that ucnv_toUChars
        // writes when it fits.
        QString text(size + 1, Qt::Uninitialized);
        UErrorCode error = U_ZERO_ERROR;
        int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), text.size(),
                                       bytes, size, &error);
        // On overflow ICU returns the length it needs; the converter is reset so the second pass
        // starts without state left over from the first.
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            text.resize(length + 1);
            error = U_ZERO_ERROR;
            ucnv_reset(converter.get());
            length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), text.size(), bytes,
                                   size, &error);
        }
        if (U_FAILURE(error))
            break;
        text.truncate(length);
        if (spacesPrivateUse(m_name))
            text.replace(QChar(0xE5E5), QChar(0x3000));
        return text;
    }
    }
    // Reached for Kind::None and for a failed ICU conversion: each byte is read as Latin-1.
    return QString::fromLatin1(bytes, size);
}

std::optional<QByteArray> HtmlCharset::encode(const QString &text) const
{
    switch (m_kind) {
    case Kind::None:
        return std::nullopt;
    case Kind::Utf16LE:
    case Kind::Utf16BE: {
        // Without a mark: the content type names the set.
        QByteArray out(text.size() * 2, Qt::Uninitialized);
        const bool little = m_kind == Kind::Utf16LE;
        for (int i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            // For example U+20AC is written AC 20 in little-endian and 20 AC in big-endian.
            out[2 * i + (little ? 0 : 1)] = char(c & 0xFF);
            out[2 * i + (little ? 1 : 0)] = char(c >> 8);
        }
        return out;
    }
    case Kind::Utf8:
        return text.toUtf8();
    case Kind::Windows1252:
    case Kind::UserDefined: {
        QByteArray out;
        out.reserve(text.size());
        for (int i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < 0x80) {
                out += char(c);
                continue;
            }
            // Only U+F780 to U+F7FF map back to a high byte; every other non-ASCII character falls
            // through to a reference.
            if (m_kind == Kind::UserDefined && c >= 0xF780 && c <= 0xF7FF) {
                out += char(c - 0xF700);
                continue;
            }
            if (m_kind == Kind::Windows1252) {
                // Latin-1's upper half is the same byte in windows-1252.
                if (c >= 0xA0 && c <= 0xFF) {
                    out += char(c);
                    continue;
                }
                // A linear search of the 32 entries; U+20AC is found at index 0 and written as
                // 0x80, and the control characters the table keeps map to their own byte.
                const char16_t *high = std::find(std::begin(kWindows1252High), std::end(kWindows1252High), c);
                if (high != std::end(kWindows1252High)) {
                    out += char(0x80 + (high - kWindows1252High));
                    continue;
                }
            }
            uint codePoint = c;
            // A surrogate pair is referred to as one code point, so U+1F600 becomes "&#128512;"; a
            // lone surrogate is referred to by its own value.
            if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                ++i;
            }
            appendReference(out, codePoint);
        }
        return out;
    }
    case Kind::Icu:
        break;
    }
    // ICU's wide sets (UTF-32) write marks of their own.
    if (m_wide)
        return std::nullopt;
    const Converter converter = openConverter(m_converter);
    if (!converter)
        return std::nullopt;
    // Only mappings that decode back to the same character; any other character is referred to.
    ucnv_setFallback(converter.get(), false);
    UErrorCode error = U_ZERO_ERROR;
    // Each unmappable character is written by ICU as a decimal reference such as "&#8364;".
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_DEC, nullptr, nullptr, &error);
    if (U_FAILURE(error))
        return std::nullopt;
    QByteArray out;
    // What the engine reads as another character is referred to as well.
    const QChar privateSpace(0xE5E5);
    const bool spaces = spacesPrivateUse(m_name);
    int from = 0;
    // For GBK and gb18030 the text is converted in pieces split at each U+E5E5; other sets convert
    // the whole text as one piece.
    while (from <= text.size()) {
        int to = spaces ? text.indexOf(privateSpace, from) : -1;
        if (to < 0)
            to = text.size();
        const UChar *source = reinterpret_cast<const UChar *>(text.constData()) + from;
        const UChar *sourceEnd = reinterpret_cast<const UChar *>(text.constData()) + to;
        // Output is sized at the piece's units times the largest character plus 64 bytes; on
        // overflow the loop grows it again from where target stopped, with source already moved
        // past what was converted.
        const int maxChar = ucnv_getMaxCharSize(converter.get());
        do {
            const int at = out.size();
            out.resize(at + int(sourceEnd - source) * maxChar + 64);
            char *target = out.data() + at;
            error = U_ZERO_ERROR;
            ucnv_fromUnicode(converter.get(), &target, out.data() + out.size(), &source, sourceEnd, nullptr,
                             to == text.size(), &error);
            out.resize(int(target - out.data()));
        } while (error == U_BUFFER_OVERFLOW_ERROR);
        if (U_FAILURE(error))
            return std::nullopt;
        if (to == text.size())
            break;
        // The U+E5E5 itself is written as a reference, and conversion resumes just past it.
        appendReference(out, privateSpace.unicode());
        from = to + 1;
    }
    return out;
}
