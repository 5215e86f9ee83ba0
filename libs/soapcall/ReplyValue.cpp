#include "ReplyValue.h"

#include <QHash>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>

namespace {

// Nesting beyond this is no reply of any service; refusing it bounds the recursion.
constexpr int MaxDepth = 200;

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || c.isDigit();
}

// The grammars of numbers take ASCII digits only.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The character at position, or QChar() past the end.
QChar charAt(const QStringRef &text, int position)
{
    return position < text.size() ? text.at(position) : QChar();
}

// The end of the run of ASCII digits that starts at position.
int digitsEnd(const QStringRef &text, int position)
{
    while (isAsciiDigit(charAt(text, position)))
        ++position;
    return position;
}

// The end of the exponent ("e" or "E", an optional sign, digits) that starts at position;
// position itself when none starts there.
int exponentEnd(const QStringRef &text, int position)
{
    const QChar e = charAt(text, position);
    if (e != QLatin1Char('e') && e != QLatin1Char('E'))
        return position;
    int digits = position + 1;
    const QChar sign = charAt(text, digits);
    if (sign == QLatin1Char('+') || sign == QLatin1Char('-'))
        ++digits;
    return isAsciiDigit(charAt(text, digits)) ? digitsEnd(text, digits) : position;
}

// A character that a quoted text holds as it is: no quote of its kind, escape or line end.
bool isPlainTextChar(QChar c, QChar quote)
{
    return c != quote && c != QLatin1Char('\\') && c != QLatin1Char('\n') && c != QLatin1Char('\r');
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// ECMAScript Number.prototype.toString() in base 10.
QString numberText(double number)
{
    if (std::isnan(number))
        return QStringLiteral("NaN");
    if (number == 0)
        return QStringLiteral("0");
    if (number < 0)
        return QLatin1Char('-') + numberText(-number);
    if (std::isinf(number))
        return QStringLiteral("Infinity");

    // Shortest round-trip digits d1.d2...dk and exponent; the number is 0.d1...dk × 10^n.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const QString scientific = QString::fromLatin1(buffer, int(result.ptr - buffer));
    const int e = scientific.indexOf(QLatin1Char('e'));
    QString digits = scientific.left(e);
    digits.remove(QLatin1Char('.'));
    const int k = digits.size();
    const int n = scientific.mid(e + 1).toInt() + 1;

    if (k <= n && n <= 21)
        return digits + QString(n - k, QLatin1Char('0'));
    if (0 < n && n <= 21)
        return digits.left(n) + QLatin1Char('.') + digits.mid(n);
    if (-6 < n && n <= 0)
        return QStringLiteral("0.") + QString(-n, QLatin1Char('0')) + digits;
    const int exponent = n - 1;
    const QString tail = QStringLiteral("e") + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QString::number(std::abs(exponent));
    return k == 1 ? digits + tail : digits.left(1) + QLatin1Char('.') + digits.mid(1) + tail;
}

// A decimal number text already checked for its form, read independently of the process
// locale (Qt applies the system locale to the C library); beyond the range of a double it
// is infinite and below it zero, as in a script.
double latin1Number(const QStringRef &text)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    // A number of the usual length is copied to the stack, not to the heap.
    char buffer[64];
    if (text.size() >= int(sizeof buffer))
        return strtod_l(text.toLatin1().constData(), nullptr, cLocale);
    for (int i = 0; i < text.size(); ++i)
        buffer[i] = char(text.at(i).unicode());
    buffer[text.size()] = '\0';
    return strtod_l(buffer, nullptr, cLocale);
}

// ECMAScript ToNumber applied to a text, in one pass: blanks around it; "0x" or "0X" and hex
// digits; or a sign, then "Infinity" or ASCII digits with an optional point and fraction (at
// least one digit on either side) and an optional exponent. Anything else is NaN.
double textNumber(const QString &text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    const QStringRef t = text.midRef(begin, end - begin);
    if (t.isEmpty())
        return 0;

    if (t.size() >= 2 && t.at(0) == QLatin1Char('0')
        && (t.at(1) == QLatin1Char('x') || t.at(1) == QLatin1Char('X'))) {
        double value = 0;
        for (int i = 2; i < t.size(); ++i) {
            const int digit = hexDigit(t.at(i));
            if (digit < 0)
                return std::nan("");
            value = value * 16 + digit;
        }
        return t.size() > 2 ? value : std::nan("");
    }

    const bool negative = t.at(0) == QLatin1Char('-');
    const int unsignedBegin = negative || t.at(0) == QLatin1Char('+') ? 1 : 0;
    if (t.mid(unsignedBegin) == QLatin1String("Infinity"))
        return negative ? -INFINITY : INFINITY;
    int position = digitsEnd(t, unsignedBegin);
    bool hasDigits = position > unsignedBegin;
    if (charAt(t, position) == QLatin1Char('.')) {
        const int fractionEnd = digitsEnd(t, position + 1);
        hasDigits = hasDigits || fractionEnd > position + 1;
        position = fractionEnd;
    }
    if (!hasDigits)
        return std::nan("");
    position = exponentEnd(t, position);
    return position == t.size() ? latin1Number(t) : std::nan("");
}

// The position of the last UTF-16 code unit of text that is a surrogate without its partner,
// -1 when there is none.
int lastUnpairedSurrogate(const QString &text)
{
    int last = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            last = i;
    }
    return last;
}

} // namespace

// The elements of an array, or the members of an object and where each name is: found by a
// search in order while the members are few, by a hash from IndexedFrom members on, so that
// every member costs the same to add or to find however many the object has.
struct ReplyValue::Content
{
    static constexpr int IndexedFrom = 8;

    QVector<ReplyValue> elements;
    QVector<Member> members;
    QHash<QString, int> positions;

    int indexOf(const QString &name) const
    {
        if (members.size() >= IndexedFrom)
            return positions.value(name, -1);
        for (int i = 0; i < members.size(); ++i) {
            if (members.at(i).name == name)
                return i;
        }
        return -1;
    }

    // A repeated name keeps its first place and takes the last value, as in a script.
    void set(QString &&name, ReplyValue &&value)
    {
        const int at = indexOf(name);
        if (at >= 0) {
            members[at].value = std::move(value);
            return;
        }
        members.append({std::move(name), std::move(value)});
        if (members.size() == IndexedFrom) {
            for (int i = 0; i < members.size(); ++i)
                positions.insert(members.at(i).name, i);
        } else if (members.size() > IndexedFrom) {
            positions.insert(members.last().name, members.size() - 1);
        }
    }
};

// Reads one literal value from the whole of a text, by recursive descent.
class ReplyLiteralReader
{
public:
    explicit ReplyLiteralReader(const QString &text)
        : m_text(text)
        , m_lastUnpairedSurrogate(lastUnpairedSurrogate(text))
    {
    }

    ReplyValue read()
    {
        ReplyValue value;
        skipBlanks();
        if (!readValue(value, 0))
            return ReplyValue();
        skipBlanks();
        return m_pos == m_text.size() ? value : ReplyValue();
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }

    void skipBlanks()
    {
        while (!atEnd() && isBlank(m_text.at(m_pos)))
            ++m_pos;
    }

    bool take(QChar c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    bool readValue(ReplyValue &value, int depth)
    {
        if (depth > MaxDepth || ++m_values > ReplyValue::MaxValues)
            return false;
        const QChar c = peek();
        if (c == QLatin1Char('{'))
            return readObject(value, depth);
        if (c == QLatin1Char('['))
            return readArray(value, depth);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            value.m_type = ReplyValue::Type::String;
            return readText(value.m_text);
        }
        if (c == QLatin1Char('-') || c.isDigit()) {
            value.m_type = ReplyValue::Type::Number;
            return readNumber(value.m_number);
        }
        const QString word = readWord();
        if (word == QLatin1String("null")) {
            value.m_type = ReplyValue::Type::Null;
        } else if (word == QLatin1String("true") || word == QLatin1String("false")) {
            value.m_type = ReplyValue::Type::Boolean;
            value.m_boolean = word == QLatin1String("true");
        } else {
            return false;
        }
        return true;
    }

    bool readObject(ReplyValue &value, int depth)
    {
        const auto object = QSharedPointer<ReplyValue::Content>::create();
        ++m_pos;
        skipBlanks();
        while (!take(QLatin1Char('}'))) {
            QString name;
            if (peek() == QLatin1Char('"') || peek() == QLatin1Char('\'')) {
                if (!readText(name))
                    return false;
            } else {
                name = readWord();
                if (name.isEmpty())
                    return false;
            }
            skipBlanks();
            if (!take(QLatin1Char(':')))
                return false;
            skipBlanks();
            ReplyValue memberValue;
            if (!readValue(memberValue, depth + 1))
                return false;
            object->set(std::move(name), std::move(memberValue));
            skipBlanks();
            if (take(QLatin1Char(','))) {
                skipBlanks();
            } else if (peek() != QLatin1Char('}')) {
                return false;
            }
        }
        value.m_type = ReplyValue::Type::Object;
        value.m_content = object;
        return true;
    }

    bool readArray(ReplyValue &value, int depth)
    {
        const auto array = QSharedPointer<ReplyValue::Content>::create();
        ++m_pos;
        skipBlanks();
        while (!take(QLatin1Char(']'))) {
            ReplyValue element;
            if (!readValue(element, depth + 1))
                return false;
            array->elements.append(std::move(element));
            skipBlanks();
            if (take(QLatin1Char(','))) {
                skipBlanks();
            } else if (peek() != QLatin1Char(']')) {
                return false;
            }
        }
        value.m_type = ReplyValue::Type::Array;
        value.m_content = array;
        return true;
    }

    // A text in double or single quotes, with the escapes of a script string.
    bool readText(QString &text)
    {
        const QChar quote = m_text.at(m_pos++);
        text.clear();
        while (!atEnd()) {
            const int run = m_pos;
            while (!atEnd() && isPlainTextChar(m_text.at(m_pos), quote))
                ++m_pos;
            text.append(m_text.midRef(run, m_pos - run));
            if (atEnd())
                return false;
            const QChar c = m_text.at(m_pos++);
            if (c == quote)
                return true;
            if (c != QLatin1Char('\\'))
                return false;
            if (atEnd())
                return false;
            const QChar e = m_text.at(m_pos++);
            switch (e.unicode()) {
            case 'b': text.append(QChar(0x08)); break;
            case 'f': text.append(QChar(0x0C)); break;
            case 'n': text.append(QChar(0x0A)); break;
            case 'r': text.append(QChar(0x0D)); break;
            case 't': text.append(QChar(0x09)); break;
            case 'v': text.append(QChar(0x0B)); break;
            case 'u':
            case 'x': {
                const int length = e == QLatin1Char('u') ? 4 : 2;
                ushort code = 0;
                for (int i = 0; i < length; ++i) {
                    const int digit = hexDigit(peek());
                    if (digit < 0)
                        return false;
                    code = ushort(code * 16 + digit);
                    ++m_pos;
                }
                text.append(QChar(code));
                break;
            }
            case '\n':
                break;
            default:
                if (e == QLatin1Char('0') && !peek().isDigit())
                    text.append(QChar(0));
                else if (e.isDigit())
                    return false;
                else
                    text.append(e);
            }
        }
        return false;
    }

    // JSON's number, -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, longest form first, and no
    // character of a name right after it. A number with an unpaired surrogate anywhere after
    // it in the text is refused too, as replies have always been read.
    bool readNumber(double &number)
    {
        const QStringRef text(&m_text);
        const int begin = m_pos;
        int end = begin;
        if (charAt(text, end) == QLatin1Char('-'))
            ++end;
        if (charAt(text, end) == QLatin1Char('0'))
            ++end;
        else if (isAsciiDigit(charAt(text, end)))
            end = digitsEnd(text, end);
        else
            return false;
        if (charAt(text, end) == QLatin1Char('.') && isAsciiDigit(charAt(text, end + 1)))
            end = digitsEnd(text, end + 1);
        end = exponentEnd(text, end);
        if (isNamePart(charAt(text, end)) || begin <= m_lastUnpairedSurrogate)
            return false;
        number = latin1Number(text.mid(begin, end - begin));
        m_pos = end;
        return true;
    }

    QString readWord()
    {
        const int begin = m_pos;
        if (!isNameStart(peek()))
            return QString();
        while (isNamePart(peek()))
            ++m_pos;
        return m_text.mid(begin, m_pos - begin);
    }

    const QString &m_text;
    const int m_lastUnpairedSurrogate;
    int m_pos = 0;
    int m_values = 0;
};

ReplyValue ReplyValue::fromText(const QString &text)
{
    return ReplyLiteralReader(text).read();
}

const QVector<ReplyValue::Member> &ReplyValue::members() const
{
    static const QVector<Member> none;
    return m_content ? m_content->members : none;
}

const QVector<ReplyValue> &ReplyValue::elements() const
{
    static const QVector<ReplyValue> none;
    return m_content ? m_content->elements : none;
}

ReplyValue ReplyValue::member(const QString &name) const
{
    const int at = m_content ? m_content->indexOf(name) : -1;
    return at < 0 ? ReplyValue() : m_content->members.at(at).value;
}

double ReplyValue::toNumber() const
{
    switch (m_type) {
    case Type::Invalid: return std::nan("");
    case Type::Null: return 0;
    case Type::Boolean: return m_boolean ? 1 : 0;
    case Type::Number: return m_number;
    case Type::String: return textNumber(m_text);
    case Type::Array:
    case Type::Object: return textNumber(toString());
    }
    return std::nan("");
}

qint32 ReplyValue::toInt32() const
{
    const double number = toNumber();
    if (!std::isfinite(number))
        return 0;
    double wrapped = std::fmod(std::trunc(number), 4294967296.0);
    if (wrapped < 0)
        wrapped += 4294967296.0;
    if (wrapped >= 2147483648.0)
        wrapped -= 4294967296.0;
    return qint32(wrapped);
}

QString ReplyValue::toString() const
{
    switch (m_type) {
    case Type::Invalid: return QString();
    case Type::Null: return QStringLiteral("null");
    case Type::Boolean: return m_boolean ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Number: return numberText(m_number);
    case Type::String: return m_text;
    case Type::Array: {
        QStringList texts;
        for (const ReplyValue &element : m_content->elements)
            texts.append(element.m_type == Type::Null ? QString() : element.toString());
        return texts.join(QLatin1Char(','));
    }
    case Type::Object: return QStringLiteral("[object Object]");
    }
    return QString();
}
