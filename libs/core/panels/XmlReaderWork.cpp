#include "XmlReaderWork_p.h"

#include <QHash>
#include <QSet>
#include <QVector>

#include <algorithm>

namespace {

// The reader's entityExpansionLimit (its default): no reference expands further.
constexpr qint64 kExpansionLimit = 4096;
// Entities' text to each character of the document, and beyond that.
constexpr qint64 kExpansionPerCharacter = 4;
constexpr qint64 kExpansionFloor = 1 << 20;
// Characters of the text to each attribute: one written out takes at least " a=''"; more come
// only from declared defaults.
constexpr qint64 kCharactersPerAttribute = 2;
// Entities referred to through more entities than this count as the reader's limit.
constexpr int kMaxNesting = 32;
// Characters read between looks at the cancel flag.
constexpr int kCancelStride = 1 << 16;

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Whether c may be in a name: a superset of XML's name characters.
bool inName(QChar c)
{
    switch (c.unicode()) {
    case '<': case '>': case '/': case '=': case '"': case '\'': case '&': case ';': case '%':
    case '[': case ']': case '(': case ')': case '|': case ',':
        return false;
    default:
        return !isSpace(c);
    }
}

class Scan
{
public:
    Scan(const QString &text, int maxAttributes, const std::atomic_bool &cancelled)
        : m_p(text.constData()), m_end(text.constData() + text.size()), m_maxAttributes(maxAttributes),
          m_maxExpansion(kExpansionPerCharacter * text.size() + kExpansionFloor), m_cancelled(cancelled),
          m_maxAllAttributes(text.size() / kCharactersPerAttribute + maxAttributes)
    {
    }

    bool document()
    {
        const QChar *nextLook = m_p + kCancelStride;
        while (m_p != m_end) {
            if (m_p >= nextLook) {
                if (m_cancelled)
                    return false;
                nextLook = m_p + kCancelStride;
            }
            if (*m_p == QLatin1Char('&')) {
                if (!reference())
                    return false;
            } else if (*m_p == QLatin1Char('<')) {
                if (!markup())
                    return false;
            } else {
                ++m_p;
            }
        }
        return true;
    }

private:
    bool startsWith(const char *literal) const
    {
        const QChar *p = m_p;
        for (; *literal; ++p, ++literal) {
            if (p == m_end || *p != QLatin1Char(*literal))
                return false;
        }
        return true;
    }

    // Past the first literal from here; false when none follows.
    bool skipPast(const char *literal)
    {
        const QLatin1String needle(literal);
        const int at = QStringView(m_p, m_end).indexOf(needle);
        if (at < 0)
            return false;
        m_p += at + needle.size();
        return true;
    }

    void skipSpaces()
    {
        while (m_p != m_end && isSpace(*m_p))
            ++m_p;
    }

    QStringView name()
    {
        const QChar *const begin = m_p;
        while (m_p != m_end && inName(*m_p))
            ++m_p;
        return QStringView(begin, m_p);
    }

    // Past the quoted literal here, its text in *value.
    bool literal(QStringView *value = nullptr)
    {
        if (m_p == m_end || (*m_p != QLatin1Char('"') && *m_p != QLatin1Char('\'')))
            return false;
        const QChar quote = *m_p;
        const QChar *const begin = ++m_p;
        while (m_p != m_end && *m_p != quote)
            ++m_p;
        if (m_p == m_end)
            return false;
        if (value)
            *value = QStringView(begin, m_p);
        ++m_p;
        return true;
    }

    // A reference "&name;" or "&#…;" at m_p: adds what a declared entity expands to.
    bool reference()
    {
        ++m_p;
        if (m_p != m_end && *m_p == QLatin1Char('#')) {
            ++m_p;
            name();
        } else {
            m_expansion += expansionOf(name().toString(), 0);
            if (m_expansion > m_maxExpansion)
                return false;
        }
        if (m_p == m_end || *m_p != QLatin1Char(';'))
            return false;
        ++m_p;
        return true;
    }

    bool markup()
    {
        if (startsWith("<!--"))
            return skipPast("-->");
        if (startsWith("<![CDATA["))
            return skipPast("]]>");
        if (startsWith("<?"))
            return skipPast("?>");
        if (startsWith("<!DOCTYPE")) {
            m_p += 9;
            return doctype();
        }
        if (startsWith("</")) {
            if (m_scopes.isEmpty() || !skipPast(">"))
                return false;
            m_inScope -= m_scopes.takeLast();
            return true;
        }
        ++m_p;
        return startTag();
    }

    bool startTag()
    {
        const QStringView element = name();
        if (element.isEmpty())
            return false;
        if (!m_defaultValues.isEmpty())
            m_attributes += m_defaultValues.value(element.toString());
        int attributes = 0;
        int declarations = 0;
        for (;;) {
            skipSpaces();
            if (m_p == m_end)
                return false;
            if (*m_p == QLatin1Char('>') || *m_p == QLatin1Char('/'))
                break;
            const QStringView attribute = name();
            if (attribute.isEmpty() || ++attributes > m_maxAttributes)
                return false;
            if (attribute == QLatin1String("xmlns") || attribute.startsWith(QLatin1String("xmlns:")))
                ++declarations;
            skipSpaces();
            if (m_p == m_end || *m_p != QLatin1Char('='))
                return false;
            ++m_p;
            skipSpaces();
            QStringView value;
            if (!literal(&value) || !references(value))
                return false;
        }
        m_attributes += attributes;
        if (m_inScope + declarations > m_maxAttributes || m_attributes > m_maxAllAttributes)
            return false;
        if (*m_p == QLatin1Char('/')) {
            ++m_p;
            if (m_p == m_end || *m_p != QLatin1Char('>'))
                return false;
        } else {
            m_scopes.append(declarations);
            m_inScope += declarations;
        }
        ++m_p;
        return true;
    }

    // The references of an attribute's value.
    bool references(QStringView value)
    {
        const QChar *const rest = m_p;
        const QChar *const end = m_end;
        m_p = value.begin();
        m_end = value.end();
        bool read = true;
        while (read && m_p != m_end) {
            if (*m_p == QLatin1Char('&'))
                read = reference();
            else if (*m_p == QLatin1Char('<'))
                read = false;
            else
                ++m_p;
        }
        m_p = rest;
        m_end = end;
        return read;
    }

    // After "<!DOCTYPE": its identifiers, then its internal subset if it has one.
    bool doctype()
    {
        while (m_p != m_end && *m_p != QLatin1Char('[') && *m_p != QLatin1Char('>')) {
            if (*m_p == QLatin1Char('"') || *m_p == QLatin1Char('\'')) {
                if (!literal())
                    return false;
            } else {
                ++m_p;
            }
        }
        if (m_p == m_end)
            return false;
        if (*m_p++ == QLatin1Char('>'))
            return true;
        for (;;) {
            skipSpaces();
            if (m_p == m_end)
                return false;
            if (*m_p == QLatin1Char(']')) {
                ++m_p;
                skipSpaces();
                if (m_p == m_end || *m_p != QLatin1Char('>'))
                    return false;
                ++m_p;
                return true;
            }
            if (!declaration())
                return false;
        }
    }

    // One declaration of the internal subset (or a comment or processing instruction).
    bool declaration()
    {
        if (startsWith("<!--"))
            return skipPast("-->");
        if (startsWith("<?"))
            return skipPast("?>");
        if (startsWith("<!ENTITY")) {
            m_p += 8;
            return entity();
        }
        if (startsWith("<!ATTLIST")) {
            m_p += 9;
            return attributeList();
        }
        if (startsWith("<!ELEMENT") || startsWith("<!NOTATION")) {
            m_p += 2;
            return declarationBody();
        }
        return false;
    }

    // Up to and past the declaration's ">", its literals skipped whole. A parameter entity's
    // reference refuses it.
    bool declarationBody()
    {
        while (m_p != m_end && *m_p != QLatin1Char('>')) {
            if (*m_p == QLatin1Char('"') || *m_p == QLatin1Char('\'')) {
                if (!literal())
                    return false;
                continue;
            }
            if (*m_p == QLatin1Char('%'))
                return false;
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        ++m_p;
        return true;
    }

    // After "<!ATTLIST": the element's name, then its attributes, each with one default (a
    // literal, "#REQUIRED" or "#IMPLIED"); the literals are values every such element gets.
    bool attributeList()
    {
        skipSpaces();
        const QString element = name().toString();
        int values = 0;
        int defaults = 0;
        while (m_p != m_end && *m_p != QLatin1Char('>')) {
            if (*m_p == QLatin1Char('"') || *m_p == QLatin1Char('\'')) {
                // The reader expands a default's references as it reads the declaration.
                QStringView value;
                if (!literal(&value) || !references(value))
                    return false;
                ++values;
                continue;
            }
            if (*m_p == QLatin1Char('%'))
                return false;
            if (*m_p == QLatin1Char('#'))
                ++defaults;
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        ++m_p;
        m_defaultValues[element] += values;
        m_declaredAttributes += defaults + values;
        return m_declaredAttributes <= m_maxAttributes;
    }

    // After "<!ENTITY": a general entity's value, kept for what it may expand to; a parameter
    // entity is declared but never referred to.
    bool entity()
    {
        skipSpaces();
        if (m_p != m_end && *m_p == QLatin1Char('%')) {
            ++m_p;
            return declarationBody();
        }
        const QString entityName = name().toString();
        skipSpaces();
        QStringView value;
        if (m_p != m_end && (*m_p == QLatin1Char('"') || *m_p == QLatin1Char('\''))) {
            if (!literal(&value))
                return false;
        }
        // The first declaration binds; one declared twice is not reckoned here.
        if (m_values.contains(entityName))
            m_unreckoned.insert(entityName);
        m_values.insert(entityName, value.toString());
        return declarationBody();
    }

    // What a reference to the entity name expands to at most: a name the document does not
    // declare (XML's five, HTML's references) no more than the reference.
    qint64 expansionOf(const QString &entityName, int nesting)
    {
        const auto known = m_expansions.constFind(entityName);
        if (known != m_expansions.constEnd())
            return *known;
        const auto declared = m_values.constFind(entityName);
        if (declared == m_values.constEnd())
            return 0;
        if (nesting > kMaxNesting || m_unreckoned.contains(entityName))
            return kExpansionLimit;
        // Meanwhile a reference back to it, which the reader refuses, counts as the limit.
        m_expansions.insert(entityName, kExpansionLimit);
        const QString value = *declared;
        qint64 expansion = 0;
        for (int i = 0; i < value.size() && expansion < kExpansionLimit;) {
            const QChar c = value.at(i++);
            if (c == QLatin1Char('%')) {
                expansion = kExpansionLimit;
            } else if (c != QLatin1Char('&')) {
                ++expansion;
            } else if (i < value.size() && value.at(i) == QLatin1Char('#')) {
                // A character reference writes one character, but one writing "&" begins a
                // reference in the replacement text.
                const int end = value.indexOf(QLatin1Char(';'), i);
                const QStringRef number = value.midRef(i + 1, end < 0 ? -1 : end - i - 1);
                bool read = false;
                const uint code = number.startsWith(QLatin1Char('x')) ? number.mid(1).toUInt(&read, 16)
                                                                      : number.toUInt(&read, 10);
                expansion += read && code != '&' ? 1 : kExpansionLimit;
                i = end < 0 ? value.size() : end + 1;
            } else {
                const int end = value.indexOf(QLatin1Char(';'), i);
                if (end < 0)
                    break;
                expansion += expansionOf(value.mid(i, end - i), nesting + 1);
                i = end + 1;
            }
        }
        expansion = std::min(expansion, kExpansionLimit);
        m_expansions.insert(entityName, expansion);
        return expansion;
    }

    const QChar *m_p;
    const QChar *m_end;
    const int m_maxAttributes;
    const qint64 m_maxExpansion;
    const std::atomic_bool &m_cancelled;
    // The value of each general entity declared (empty for an external one), those declared
    // more than once, and what each expands to at most, once reckoned.
    QHash<QString, QString> m_values;
    QSet<QString> m_unreckoned;
    QHash<QString, qint64> m_expansions;
    qint64 m_expansion = 0;
    int m_declaredAttributes = 0;
    // The default values declared for each element's name; the attributes of the start tags,
    // those values counted, and how many the text holds at most.
    QHash<QString, int> m_defaultValues;
    qint64 m_attributes = 0;
    const qint64 m_maxAllAttributes;
    // The namespace declarations of each open element, and their sum.
    QVector<int> m_scopes;
    int m_inScope = 0;
};

} // namespace

bool XmlReaderWork::bounded(const QString &text, int maxAttributes, const std::atomic_bool &cancelled)
{
    return Scan(text, maxAttributes, cancelled).document();
}
