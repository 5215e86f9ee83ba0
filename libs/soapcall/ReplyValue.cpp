#include "ReplyValue.h"

#include "StopAsked_p.h"

#include <QRandomGenerator>
#include <QSharedData>
#include <QStringView>
#include <QtAlgorithms>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>

namespace {

// Nesting beyond this is no reply of any service; refusing it bounds the recursion.
constexpr int MaxDepth = 200;

// A script's white space and line ends: QChar::isSpace's but U+0085, which a script does not
// take for a blank (it is no space separator, Zs, nor a line end of a script), and the
// byte-order mark.
bool isBlank(QChar c)
{
    return c.unicode() != 0x85 && (c.isSpace() || c.unicode() == 0xFEFF);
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
QChar charAt(QStringView text, int position)
{
    return position < text.size() ? text.at(position) : QChar();
}

// The end of the run of ASCII digits that starts at position.
int digitsEnd(QStringView text, int position)
{
    while (isAsciiDigit(charAt(text, position)))
        ++position;
    return position;
}

// The end of the exponent ("e" or "E", an optional sign, digits) that starts at position;
// position itself when none starts there.
int exponentEnd(QStringView text, int position)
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

// Reads a quoted text from position, just past its opening quote, to its closing quote, with
// the escapes of a script string. Returns the position of the closing quote, -1 when the text
// does not end well. escaped tells whether it holds an escape; decoded, when given, takes the
// characters it stands for.
int readQuoted(QStringView text, int position, QChar quote, bool *escaped, QString *decoded)
{
    *escaped = false;
    while (position < text.size()) {
        const int run = position;
        while (position < text.size() && isPlainTextChar(text.at(position), quote))
            ++position;
        if (decoded)
            decoded->append(text.mid(run, position - run));
        if (position == text.size())
            return -1;
        const QChar c = text.at(position);
        if (c == quote)
            return position;
        if (c != QLatin1Char('\\') || ++position == text.size())
            return -1;
        *escaped = true;
        const QChar e = text.at(position++);
        QChar character;
        switch (e.unicode()) {
        case 'b': character = QChar(0x08); break;
        case 'f': character = QChar(0x0C); break;
        case 'n': character = QChar(0x0A); break;
        case 'r': character = QChar(0x0D); break;
        case 't': character = QChar(0x09); break;
        case 'v': character = QChar(0x0B); break;
        case 'u':
        case 'x': {
            const int length = e == QLatin1Char('u') ? 4 : 2;
            ushort code = 0;
            for (int i = 0; i < length; ++i) {
                const int digit = hexDigit(charAt(text, position));
                if (digit < 0)
                    return -1;
                code = ushort(code * 16 + digit);
                ++position;
            }
            character = QChar(code);
            break;
        }
        case '\n':
            continue;
        default:
            if (e == QLatin1Char('0') && !charAt(text, position).isDigit())
                character = QChar(0);
            else if (e.isDigit())
                return -1;
            else
                character = e;
        }
        if (decoded)
            decoded->append(character);
    }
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
double latin1Number(QStringView text)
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
// least one digit on either side) and an optional exponent. Anything else is NaN, except "0x"
// alone, which gives 0: ToInt32, the only reader of these numbers, makes NaN 0 as well.
double textNumber(QStringView text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    const QStringView t = text.mid(begin, end - begin);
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
        return value;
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
int lastUnpairedSurrogate(QStringView text)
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

// SipHash-2-4 of a name's UTF-16 units (as little-endian bytes) under a key drawn once per
// process. The names come from the reply: under a hash whose values a text can choose without
// the key (qHash of a string is a CRC, whose seed adds the same to every text of a length), a
// reply of names of one hash would make each search compare with every name before it.
class NameHash
{
public:
    template<typename Text>
    static uint of(const Text &name)
    {
        NameHash h;
        const int size = int(name.size());
        const int whole = size / 4 * 4;
        for (int i = 0; i < whole; i += 4) {
            h.add(quint64(unit(name, i)) | quint64(unit(name, i + 1)) << 16 | quint64(unit(name, i + 2)) << 32
                  | quint64(unit(name, i + 3)) << 48);
        }
        quint64 last = quint64(size) * 2 << 56;
        for (int i = whole; i < size; ++i)
            last |= quint64(unit(name, i)) << (16 * (i - whole));
        h.add(last);
        h.m_v2 ^= 0xff;
        for (int i = 0; i < 4; ++i)
            h.round();
        return uint(h.m_v0 ^ h.m_v1 ^ h.m_v2 ^ h.m_v3);
    }

private:
    struct Key
    {
        quint64 k0;
        quint64 k1;
    };

    // One key for every kind of text, so that a name and its Latin-1 form hash alike.
    static const Key &key()
    {
        static const Key key{QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64()};
        return key;
    }

    NameHash()
        : m_v0(key().k0 ^ 0x736f6d6570736575ULL)
        , m_v1(key().k1 ^ 0x646f72616e646f6dULL)
        , m_v2(key().k0 ^ 0x6c7967656e657261ULL)
        , m_v3(key().k1 ^ 0x7465646279746573ULL)
    {
    }

    static ushort unit(QStringView name, int i) { return name.at(i).unicode(); }
    static ushort unit(QLatin1String name, int i) { return uchar(name.at(i).toLatin1()); }

    static quint64 rotated(quint64 x, int bits) { return x << bits | x >> (64 - bits); }

    void round()
    {
        m_v0 += m_v1;
        m_v1 = rotated(m_v1, 13) ^ m_v0;
        m_v0 = rotated(m_v0, 32);
        m_v2 += m_v3;
        m_v3 = rotated(m_v3, 16) ^ m_v2;
        m_v0 += m_v3;
        m_v3 = rotated(m_v3, 21) ^ m_v0;
        m_v2 += m_v1;
        m_v1 = rotated(m_v1, 17) ^ m_v2;
        m_v2 = rotated(m_v2, 32);
    }

    void add(quint64 word)
    {
        m_v3 ^= word;
        round();
        round();
        m_v0 ^= word;
    }

    quint64 m_v0;
    quint64 m_v1;
    quint64 m_v2;
    quint64 m_v3;
};

uint nameHash(QStringView name)
{
    return NameHash::of(name);
}

// The names this thread's reads and searches have looked at (ReplyValue::namesLookedAt).
thread_local quint64 t_namesLookedAt = 0;

// Where the search for a name of that hash begins in a table of length entries, a power of
// two: the top bits of the hash times the golden ratio, which spread names that differ in a
// few characters over the whole table.
int tableStart(uint hash, int length)
{
    return int((hash * 2654435769u) >> (32 - qCountTrailingZeroBits(uint(length))));
}

// One value of a text, or the name of a member.
struct Node
{
    quint8 type; // a ReplyValue::Type; a name is a String
    // A text or name that holds escapes; the value of a boolean.
    quint8 flag;
    // A number, text or name: where its characters begin in the text. An array or object:
    // where its slots begin.
    qint32 begin;
    // A number, text or name: how many characters. An array or object: how many elements or
    // members.
    qint32 length;
    // An object of many members: where its table of names begins; -1 for any other value. A
    // name: its hash (nameHash), which a search compares before the names themselves, and by
    // which the table is searched and grown without reading names again.
    qint32 table;
};

// A growing run of plain items, in one block that realloc grows and shrinks: the pages of a
// large block are moved, not copied, so that the run never takes room for two copies of
// itself, as a QVector growing by copying does.
template<typename T>
class Run
{
public:
    Run() = default;
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    ~Run() { std::free(m_items); }

    int size() const { return m_size; }
    const T &at(int i) const { return m_items[i]; }
    T &operator[](int i) { return m_items[i]; }
    const T *constData() const { return m_items; }

    void append(const T &item)
    {
        if (m_size == m_capacity)
            grow(1);
        m_items[m_size++] = item;
    }

    // items must not lie in this run.
    void append(const T *items, int count)
    {
        if (m_capacity - m_size < count)
            grow(count);
        std::copy(items, items + count, m_items + m_size);
        m_size += count;
    }

    void truncate(int size) { m_size = size; }

    // Gives back what was set aside for growth.
    void squeeze()
    {
        if (m_size > 0)
            reallocate(m_size);
    }

private:
    // Room for count more items at least, twice as much as there was at least.
    void grow(int count)
    {
        const qint64 needed = qint64(m_size) + count;
        if (needed > INT_MAX)
            qBadAlloc();
        reallocate(std::min<qint64>(std::max({needed, 2 * qint64(m_capacity), qint64(64)}), INT_MAX));
    }

    void reallocate(qint64 capacity)
    {
        T *items = static_cast<T *>(std::realloc(m_items, size_t(capacity) * sizeof(T)));
        Q_CHECK_PTR(items);
        m_items = items;
        m_capacity = int(capacity);
    }

    T *m_items = nullptr;
    int m_size = 0;
    int m_capacity = 0;
};

} // namespace

// What a text was read into, shared by the values that refer to it: the text itself (shared
// with the caller's), every value and name as a node that refers to its characters there,
// the elements and members of every array and object in one run of slots each, and for an
// object of many members a table of its names, in which a name is found in the same time
// however many the object has.
class ReplyValue::Document : public QSharedData
{
public:
    // An object keeps a table of its names from this many members on; fewer are searched in
    // order. A record of the services has up to some 25 members: it keeps no table.
    static constexpr int IndexedFrom = 32;

    explicit Document(const QString &text)
        : text(text)
    {
    }

    // The table's length for a number of members: a power of two, at least twice as many.
    static int tableSize(int members)
    {
        int size = 1;
        while (size < 2 * members)
            size *= 2;
        return size;
    }

    QStringView span(int node) const
    {
        const Node &n = nodes.at(node);
        return QStringView(text).mid(n.begin, n.length);
    }

    // A text or name: the characters it stands for.
    QString decoded(int node) const
    {
        const Node &n = nodes.at(node);
        if (!n.flag)
            return span(node).toString();
        QString characters;
        bool escaped = false;
        readQuoted(QStringView(text).left(n.begin + n.length + 1), n.begin, text.at(n.begin - 1), &escaped,
                   &characters);
        return characters;
    }

    // A name's characters: its span when it holds no escape, else those decoded into store.
    QStringView nameOf(int node, QString *store) const
    {
        if (!nodes.at(node).flag)
            return span(node);
        *store = decoded(node);
        return QStringView(*store);
    }

    // Whether the name node is name, whose hash is given: a name of escapes is decoded only
    // where the hashes agree, which no text can make them do but by being that name.
    template<typename Text>
    bool isNamed(int node, const Text &name, uint hash) const
    {
        const Node &n = nodes.at(node);
        if (!n.flag)
            return span(node) == name;
        return uint(n.table) == hash && decoded(node) == name;
    }

    // The position of the member called name, whose hash is given, among count members whose
    // name and value nodes are pairs, found in order or, for an object of many members,
    // through its table of tableLength entries; -1 when none.
    int find(const qint32 *pairs, int count, const qint32 *table, int tableLength, QStringView name,
             uint hash) const
    {
        if (!table) {
            for (int i = 0; i < count; ++i) {
                ++t_namesLookedAt;
                if (isNamed(pairs[2 * i], name, hash))
                    return i;
            }
            return -1;
        }
        const int mask = tableLength - 1;
        for (int at = tableStart(hash, tableLength);; at = (at + 1) & mask) {
            ++t_namesLookedAt;
            const int entry = table[at];
            if (entry == 0)
                return -1;
            const int node = pairs[2 * (entry - 1)];
            if (uint(nodes.at(node).table) == hash && isNamed(node, name, hash))
                return entry - 1;
        }
    }

    // Enters the member at position, whose name has that hash, into a table of tableLength
    // entries.
    static void enter(qint32 *table, int tableLength, uint hash, int position)
    {
        const int mask = tableLength - 1;
        int at = tableStart(hash, tableLength);
        for (; table[at] != 0; ++t_namesLookedAt)
            at = (at + 1) & mask;
        table[at] = position + 1;
    }

    const qint32 *pairsOf(int object) const { return slots.constData() + nodes.at(object).begin; }

    // Whether a number's own characters are its text: an integer of up to 15 digits, which a
    // double holds exactly, reads as JSON writes it (no leading zero), but for "-0".
    bool isPlainNumber(int node) const
    {
        const QStringView number = span(node);
        const int digits = number.size() - (number.startsWith(QLatin1Char('-')) ? 1 : 0);
        return digits <= 15 && digitsEnd(number, number.size() - digits) == number.size()
               && number != QLatin1String("-0");
    }

    // Gives sink the text of a value as ECMAScript ToString makes it, in pieces: an array's
    // elements joined by commas, null as nothing, each array in it alike (at most MaxDepth
    // deep), each piece of the text once.
    template<typename Sink>
    void write(int node, Sink &sink) const
    {
        const Node &n = nodes.at(node);
        switch (Type(n.type)) {
        case Type::Invalid: return;
        case Type::Null: sink(QLatin1String("null")); return;
        case Type::Boolean: sink(n.flag ? QLatin1String("true") : QLatin1String("false")); return;
        case Type::Number:
            if (isPlainNumber(node))
                sink(span(node));
            else
                sink(QStringView(numberText(latin1Number(span(node)))));
            return;
        case Type::String:
            if (n.flag)
                sink(QStringView(decoded(node)));
            else
                sink(span(node));
            return;
        case Type::Array: {
            const qint32 *elements = slots.constData() + n.begin;
            for (int i = 0; i < n.length; ++i) {
                if (i > 0)
                    sink(QLatin1String(","));
                if (nodes.at(elements[i]).type != quint8(Type::Null))
                    write(elements[i], sink);
            }
            return;
        }
        case Type::Object: sink(QLatin1String("[object Object]")); return;
        }
    }

    int position(int object, QStringView name) const
    {
        const Node &n = nodes.at(object);
        const qint32 *table = n.table < 0 ? nullptr : tables.constData() + n.table;
        return find(pairsOf(object), n.length, table, table ? tableSize(n.length) : 0, name, nameHash(name));
    }

    class Reader;

    const QString text;
    Run<Node> nodes;
    Run<qint32> slots;
    Run<qint32> tables;
};

// Reads one literal value from the whole of a text into a document, by recursive descent.
class ReplyValue::Document::Reader
{
public:
    explicit Reader(Document &document)
        : m_document(document)
        , m_text(document.text)
        , m_lastUnpairedSurrogate(lastUnpairedSurrogate(document.text))
    {
    }

    // The node of the value of the whole text; -1 when the text is no value.
    int read()
    {
        skipBlanks();
        const int value = readValue(0);
        skipBlanks();
        return value >= 0 && m_pos == m_text.size() ? value : -1;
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

    int addNode(Type type, int flag, int begin, int length, int table = -1)
    {
        m_document.nodes.append(Node{quint8(type), quint8(flag), begin, length, table});
        return m_document.nodes.size() - 1;
    }

    // Moves the slots pending from first on to the document's slots; returns where they begin.
    int settle(int first)
    {
        const int begin = m_document.slots.size();
        m_document.slots.append(m_pending.constData() + first, m_pending.size() - first);
        m_pending.truncate(first);
        return begin;
    }

    int readValue(int depth)
    {
        if (depth > MaxDepth)
            return -1;
        // A thread asked to stop (a pass as the user signs off) reads no further: a few
        // milliseconds of values between two looks.
        if (++m_values % ValuesAsked == 0 && StopAsked::here())
            return -1;
        const QChar c = peek();
        if (c == QLatin1Char('{'))
            return readObject(depth);
        if (c == QLatin1Char('['))
            return readArray(depth);
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            return readText();
        if (c == QLatin1Char('-') || c.isDigit())
            return readNumber();
        const int begin = m_pos;
        const QStringView word = readWord();
        if (word == QLatin1String("null"))
            return addNode(Type::Null, 0, begin, word.size());
        if (word == QLatin1String("true") || word == QLatin1String("false"))
            return addNode(Type::Boolean, word == QLatin1String("true"), begin, word.size());
        return -1;
    }

    int readObject(int depth)
    {
        ++m_pos;
        skipBlanks();
        const int first = m_pending.size();
        int count = 0;
        QVector<qint32> table;
        QString store;
        while (!take(QLatin1Char('}'))) {
            int name;
            if (peek() == QLatin1Char('"') || peek() == QLatin1Char('\'')) {
                name = readText();
            } else {
                const int begin = m_pos;
                const QStringView word = readWord();
                name = word.isEmpty() ? -1 : addNode(Type::String, 0, begin, word.size());
            }
            if (name < 0)
                return -1;
            skipBlanks();
            if (!take(QLatin1Char(':')))
                return -1;
            skipBlanks();
            const int value = readValue(depth + 1);
            if (value < 0)
                return -1;

            // A repeated name keeps its first place and takes the last value, as in a script.
            const QStringView nameText = m_document.nameOf(name, &store);
            const bool indexed = count + 1 >= IndexedFrom;
            const uint hash = nameHash(nameText);
            m_document.nodes[name].table = qint32(hash);
            const int at = m_document.find(m_pending.constData() + first, count,
                                           table.isEmpty() ? nullptr : table.constData(), table.size(), nameText,
                                           hash);
            if (at >= 0) {
                // The place takes the name as last written too, so that each writing of a name
                // is decoded once as the one found: a name of many escaped line ends that
                // stands for one letter is not decoded again for each repeat of the letter.
                m_pending[first + 2 * at] = name;
                m_pending[first + 2 * at + 1] = value;
            } else {
                m_pending.append(name);
                m_pending.append(value);
                ++count;
                // The table grows with the object, twice at least as long as its members.
                if (indexed && tableSize(count) > table.size())
                    table = tableOf(first, count);
                else if (indexed)
                    enter(table.data(), table.size(), hash, count - 1);
            }

            skipBlanks();
            if (take(QLatin1Char(','))) {
                skipBlanks();
            } else if (peek() != QLatin1Char('}')) {
                return -1;
            }
        }
        int tableBegin = -1;
        if (!table.isEmpty()) {
            tableBegin = m_document.tables.size();
            m_document.tables.append(table.constData(), table.size());
        }
        return addNode(Type::Object, 0, settle(first), count, tableBegin);
    }

    // A table of the names of the count members pending from first on.
    QVector<qint32> tableOf(int first, int count)
    {
        QVector<qint32> table(tableSize(count), 0);
        for (int i = 0; i < count; ++i) {
            const int name = m_pending.at(first + 2 * i);
            enter(table.data(), table.size(), uint(m_document.nodes.at(name).table), i);
        }
        return table;
    }

    int readArray(int depth)
    {
        ++m_pos;
        skipBlanks();
        const int first = m_pending.size();
        while (!take(QLatin1Char(']'))) {
            const int element = readValue(depth + 1);
            if (element < 0)
                return -1;
            m_pending.append(element);
            skipBlanks();
            if (take(QLatin1Char(','))) {
                skipBlanks();
            } else if (peek() != QLatin1Char(']')) {
                return -1;
            }
        }
        const int count = m_pending.size() - first;
        return addNode(Type::Array, 0, settle(first), count);
    }

    // A text in double or single quotes, with the escapes of a script string.
    int readText()
    {
        const QChar quote = m_text.at(m_pos++);
        bool escaped = false;
        const int end = readQuoted(m_text, m_pos, quote, &escaped, nullptr);
        if (end < 0)
            return -1;
        const int node = addNode(Type::String, escaped, m_pos, end - m_pos);
        m_pos = end + 1;
        return node;
    }

    // JSON's number, -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, longest form first, and no
    // character of a name right after it. A number with an unpaired surrogate anywhere after
    // it in the text is refused too, as replies have always been read.
    int readNumber()
    {
        const int begin = m_pos;
        int end = begin;
        if (charAt(m_text, end) == QLatin1Char('-'))
            ++end;
        if (charAt(m_text, end) == QLatin1Char('0'))
            ++end;
        else if (isAsciiDigit(charAt(m_text, end)))
            end = digitsEnd(m_text, end);
        else
            return -1;
        if (charAt(m_text, end) == QLatin1Char('.') && isAsciiDigit(charAt(m_text, end + 1)))
            end = digitsEnd(m_text, end + 1);
        end = exponentEnd(m_text, end);
        if (isNamePart(charAt(m_text, end)) || begin <= m_lastUnpairedSurrogate)
            return -1;
        m_pos = end;
        return addNode(Type::Number, 0, begin, end - begin);
    }

    QStringView readWord()
    {
        const int begin = m_pos;
        if (!isNameStart(peek()))
            return QStringView();
        while (isNamePart(peek()))
            ++m_pos;
        return m_text.mid(begin, m_pos - begin);
    }

    Document &m_document;
    const QStringView m_text;
    const int m_lastUnpairedSurrogate;
    int m_pos = 0;
    // The slots of the arrays and objects being read, each one's after its parent's.
    Run<qint32> m_pending;
    // Values read, counted for the looks at the thread's stop.
    int m_values = 0;
    static constexpr int ValuesAsked = 4096;
};

ReplyValue::ReplyValue() = default;
ReplyValue::ReplyValue(const ReplyValue &other) = default;
ReplyValue::ReplyValue(ReplyValue &&other) noexcept = default;
ReplyValue &ReplyValue::operator=(const ReplyValue &other) = default;
ReplyValue &ReplyValue::operator=(ReplyValue &&other) noexcept = default;
ReplyValue::~ReplyValue() = default;

ReplyValue::ReplyValue(const Document *document, int node)
    : m_document(document)
    , m_node(node)
{
}

ReplyValue ReplyValue::fromText(const QString &text)
{
    auto *document = new Document(text);
    const QExplicitlySharedDataPointer<const Document> kept(document);
    const int root = Document::Reader(*document).read();
    if (root < 0)
        return ReplyValue();
    // What was set aside for growth is given back.
    document->nodes.squeeze();
    document->slots.squeeze();
    document->tables.squeeze();
    return ReplyValue(document, root);
}

ReplyValue::Type ReplyValue::type() const
{
    return m_document ? Type(m_document->nodes.at(m_node).type) : Type::Invalid;
}

int ReplyValue::size() const
{
    const Type t = type();
    return t == Type::Array || t == Type::Object ? m_document->nodes.at(m_node).length : 0;
}

QVector<ReplyValue::Member> ReplyValue::members() const
{
    QVector<Member> members;
    if (type() != Type::Object)
        return members;
    const int count = size();
    const qint32 *pairs = m_document->pairsOf(m_node);
    members.reserve(count);
    for (int i = 0; i < count; ++i)
        members.append(Member(ReplyValue(m_document.data(), pairs[2 * i + 1]), pairs[2 * i]));
    return members;
}

QVector<ReplyValue> ReplyValue::elements() const
{
    QVector<ReplyValue> elements;
    if (type() != Type::Array)
        return elements;
    const int count = size();
    const qint32 *slots = m_document->slots.constData() + m_document->nodes.at(m_node).begin;
    elements.reserve(count);
    for (int i = 0; i < count; ++i)
        elements.append(ReplyValue(m_document.data(), slots[i]));
    return elements;
}

quint64 ReplyValue::namesLookedAt()
{
    return t_namesLookedAt;
}

ReplyValue ReplyValue::member(const QString &name) const
{
    if (type() != Type::Object)
        return ReplyValue();
    const int at = m_document->position(m_node, name);
    return at < 0 ? ReplyValue() : ReplyValue(m_document.data(), m_document->pairsOf(m_node)[2 * at + 1]);
}

qint32 ReplyValue::toInt32() const
{
    double number = 0;
    switch (type()) {
    case Type::Invalid: return 0;
    case Type::Null: return 0;
    case Type::Boolean: return m_document->nodes.at(m_node).flag;
    case Type::Number: number = latin1Number(m_document->span(m_node)); break;
    case Type::String:
        number = m_document->nodes.at(m_node).flag ? textNumber(m_document->decoded(m_node))
                                                   : textNumber(m_document->span(m_node));
        break;
    case Type::Array: {
        // An array's text is a number only where no comma joins two elements: an array of one
        // element (arrays of one nested in it alike) stands for that element's text.
        const Node &array = m_document->nodes.at(m_node);
        const ReplyValue only =
            array.length == 1 ? ReplyValue(m_document.data(), m_document->slots.at(array.begin)) : ReplyValue();
        switch (only.type()) {
        case Type::Number:
        case Type::String:
        case Type::Array: return only.toInt32();
        default: return 0; // "", "null" as "", "true", "false", "[object Object]" or a comma
        }
    }
    case Type::Object: return 0; // "[object Object]"
    }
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
    switch (type()) {
    case Type::Invalid: return QString();
    // Texts the program holds, which a copy shares.
    case Type::Null: return QStringLiteral("null");
    case Type::Boolean:
        return m_document->nodes.at(m_node).flag ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Object: return QStringLiteral("[object Object]");
    case Type::String: return m_document->decoded(m_node);
    case Type::Number: {
        const QStringView number = m_document->span(m_node);
        return m_document->isPlainNumber(m_node) ? number.toString() : numberText(latin1Number(number));
    }
    case Type::Array: break;
    }
    // Measured first, then written into room of that length, so that an array's text costs its
    // length alone at its peak.
    qint64 length = 0;
    auto measure = [&length](const auto &piece) { length += piece.size(); };
    m_document->write(m_node, measure);
    // A text past what a QString holds fails as a failed allocation, never a short buffer.
    if (length > INT_MAX)
        qBadAlloc();
    QString text(int(length), Qt::Uninitialized);
    struct Copy
    {
        QChar *to;
        void operator()(QStringView piece) { to = std::copy(piece.begin(), piece.end(), to); }
        void operator()(QLatin1String piece)
        {
            for (const char c : piece)
                *to++ = QLatin1Char(c);
        }
    } copy{text.data()};
    m_document->write(m_node, copy);
    return text;
}

QString ReplyValue::Member::name() const
{
    return m_value.m_document->decoded(m_name);
}

bool ReplyValue::Member::isNamed(QLatin1String name) const
{
    const Document &document = *m_value.m_document;
    return document.isNamed(m_name, name, document.nodes.at(m_name).flag ? NameHash::of(name) : 0);
}
