#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A character set as the panels' engine knows it: the labels it takes for it (every label of
// ICU's converters and the engine's own, as the engine registers them: the labels of Latin-1
// and ASCII read as windows-1252, GB2312's as GBK, ISO-8859-9's as windows-1254 and so on),
// how it decodes bytes in it, and how a page is written in it so that the engine reads back
// the same characters. Safe on any thread.
class HtmlCharset
{
public:
    // No set.
    HtmlCharset() = default;

    // The set the engine takes label for (any case, without the white space around it); an
    // invalid one where it knows none.
    static HtmlCharset forLabel(const QByteArray &label);
    static HtmlCharset utf8();
    static HtmlCharset windows1252();

    bool isValid() const { return m_kind != Kind::None; }
    // The engine's name of the set, which names it in a content type.
    QByteArray name() const { return m_name; }
    // UTF-16 or UTF-32: a page cannot declare them by its own bytes, and the engine completes
    // its links and forms in UTF-8.
    bool isWide() const { return m_wide; }

    // bytes as the engine decodes them, a byte-order mark already taken off.
    QString decode(const char *bytes, int size) const;
    // text in this set, each character it cannot hold as a decimal character reference, which
    // the engine reads as that character in text and attribute values; UTF-16 without a mark.
    // Nothing for UTF-32 and a set the program cannot write in, whose pages are written as UTF-8.
    std::optional<QByteArray> encode(const QString &text) const;

private:
    enum class Kind { None, Windows1252, Utf8, Utf16LE, Utf16BE, UserDefined, Icu };
    struct Registry;

    HtmlCharset(Kind kind, const QByteArray &name, const QByteArray &converter = QByteArray(), bool wide = false)
        : m_kind(kind), m_name(name), m_converter(converter), m_wide(wide)
    {
    }
    static const Registry &registry();

    Kind m_kind = Kind::None;
    QByteArray m_name;
    // The ICU converter of an Icu set.
    QByteArray m_converter;
    bool m_wide = false;
};
