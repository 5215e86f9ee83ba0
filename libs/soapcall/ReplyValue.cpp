#include "ReplyValue.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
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
double latin1Number(const QString &text)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return strtod_l(text.toLatin1().constData(), nullptr, cLocale);
}

// ECMAScript ToNumber applied to a text.
double textNumber(const QString &text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    const QString t = text.mid(begin, end - begin);
    if (t.isEmpty())
        return 0;

    static const QRegularExpression hex(QStringLiteral("\\A0[xX]([0-9a-fA-F]+)\\z"));
    const QRegularExpressionMatch hexMatch = hex.match(t);
    if (hexMatch.hasMatch()) {
        double value = 0;
        for (const QChar c : hexMatch.captured(1))
            value = value * 16 + hexDigit(c);
        return value;
    }

    static const QRegularExpression decimal(
        QStringLiteral("\\A[+-]?(Infinity|([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?)\\z"));
    if (!decimal.match(t).hasMatch())
        return std::nan("");
    if (t.endsWith(QLatin1String("Infinity")))
        return t.startsWith(QLatin1Char('-')) ? -INFINITY : INFINITY;
    return latin1Number(t);
}

} // namespace

// Reads one literal value from the whole of a text, by recursive descent.
class ReplyLiteralReader
{
public:
    explicit ReplyLiteralReader(const QString &text)
        : m_text(text)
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
        if (depth > MaxDepth)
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
        auto members = std::make_shared<QVector<ReplyValue::Member>>();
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
            auto same = std::find_if(members->begin(), members->end(),
                                     [&name](const ReplyValue::Member &m) { return m.name == name; });
            if (same != members->end())
                same->value = memberValue;
            else
                members->append({name, memberValue});
            skipBlanks();
            if (take(QLatin1Char(','))) {
                skipBlanks();
            } else if (peek() != QLatin1Char('}')) {
                return false;
            }
        }
        value.m_type = ReplyValue::Type::Object;
        value.m_members = members;
        return true;
    }

    bool readArray(ReplyValue &value, int depth)
    {
        auto elements = std::make_shared<QVector<ReplyValue>>();
        ++m_pos;
        skipBlanks();
        while (!take(QLatin1Char(']'))) {
            ReplyValue element;
            if (!readValue(element, depth + 1))
                return false;
            elements->append(element);
            skipBlanks();
            if (take(QLatin1Char(','))) {
                skipBlanks();
            } else if (peek() != QLatin1Char(']')) {
                return false;
            }
        }
        value.m_type = ReplyValue::Type::Array;
        value.m_elements = elements;
        return true;
    }

    // A text in double or single quotes, with the escapes of a script string.
    bool readText(QString &text)
    {
        const QChar quote = m_text.at(m_pos++);
        text.clear();
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos++);
            if (c == quote)
                return true;
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                return false;
            if (c != QLatin1Char('\\')) {
                text.append(c);
                continue;
            }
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

    bool readNumber(double &number)
    {
        static const QRegularExpression json(
            QStringLiteral("\\G-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?"));
        const QRegularExpressionMatch match = json.match(m_text, m_pos);
        if (!match.hasMatch() || isNamePart(peekAt(match.capturedEnd())))
            return false;
        number = latin1Number(match.captured());
        m_pos = match.capturedEnd();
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

    QChar peekAt(int position) const
    {
        return position < m_text.size() ? m_text.at(position) : QChar();
    }

    const QString &m_text;
    int m_pos = 0;
};

ReplyValue ReplyValue::fromText(const QString &text)
{
    return ReplyLiteralReader(text).read();
}

const QVector<ReplyValue::Member> &ReplyValue::members() const
{
    static const QVector<Member> none;
    return m_members ? *m_members : none;
}

const QVector<ReplyValue> &ReplyValue::elements() const
{
    static const QVector<ReplyValue> none;
    return m_elements ? *m_elements : none;
}

ReplyValue ReplyValue::member(const QString &name) const
{
    for (const Member &m : members()) {
        if (m.name == name)
            return m.value;
    }
    return ReplyValue();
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
        for (const ReplyValue &element : *m_elements)
            texts.append(element.m_type == Type::Null ? QString() : element.toString());
        return texts.join(QLatin1Char(','));
    }
    case Type::Object: return QStringLiteral("[object Object]");
    }
    return QString();
}
