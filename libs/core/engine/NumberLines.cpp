/*
 * Builds number lines in one growing byte buffer, each line a segment prefix, a suffix and "\r\n".
 * setSegment() picks the path for the lines that follow it. A short ASCII prefix is copied as raw
 * bytes. Any other prefix is joined as text and encoded through a GBK encoder made on first need.
 * appendText() and appendBytes() add their text or bytes with no prefix.
 */
#include "NumberLines_p.h"

#include <QTextCodec>

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kFirstCapacity = 1 << 16;

} // namespace

NumberLines::NumberLines() = default;
NumberLines::~NumberLines() = default;
NumberLines::NumberLines(NumberLines &&other) noexcept = default;
NumberLines &NumberLines::operator=(NumberLines &&other) noexcept = default;

// A segment longer than m_segmentBytes, or one holding any non-ASCII character, leaves
// m_segmentAscii false and m_segmentSize 0. An empty segment stays ASCII with no prefix bytes.
void NumberLines::setSegment(const QString &segment)
{
    // Only a segment the codec has to handle is kept as text: copying a text that other
    // threads read too would make them all write its shared reference count.
    m_segmentAscii = segment.size() <= int(sizeof m_segmentBytes);
    m_segmentSize = 0;
    for (const QChar character : segment) {
        if (!m_segmentAscii || character.unicode() >= 0x80) {
            m_segmentAscii = false;
            m_segmentSize = 0;
            m_segment = segment;
            return;
        }
        m_segmentBytes[m_segmentSize++] = char(character.unicode());
    }
}

// Writes value as four zero-padded digits for values 0 to 9999, so 42 gives "0042". A segment not
// kept as bytes takes the encoded path instead.
void NumberLines::appendDigitsLine(int value)
{
    if (!m_segmentAscii) {
        appendEncoded(QString::number(value).rightJustified(4, QLatin1Char('0')));
        return;
    }
    char *out = reserve(m_segmentSize + 6);
    std::memcpy(out, m_segmentBytes, size_t(m_segmentSize));
    out += m_segmentSize;
    out[3] = char('0' + value % 10);
    value /= 10;
    out[2] = char('0' + value % 10);
    value /= 10;
    out[1] = char('0' + value % 10);
    out[0] = char('0' + value / 10);
    out[4] = '\r';
    out[5] = '\n';
    m_size += m_segmentSize + 6;
}

void NumberLines::appendText(const QString &text)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(),
                                   [](QChar character) { return character.unicode() < 0x80; });
    // Only a text holding a character of 0x80 or above goes through the GBK encoder, which is
    // created once and kept. IgnoreHeader keeps the encoder from putting a header before the
    // bytes.
    if (!ascii) {
        if (!m_encoder)
            m_encoder.reset(QTextCodec::codecForName("GBK")->makeEncoder(QTextCodec::IgnoreHeader));
        const QByteArray bytes = m_encoder->fromUnicode(text);
        appendBytes(bytes.constData(), bytes.size());
        return;
    }
    char *out = reserve(text.size());
    for (const QChar character : text)
        *out++ = char(character.unicode());
    m_size += text.size();
}

void NumberLines::grow(qint64 needed)
{
    // Grows to at least needed, twice the old capacity and 64 KiB, and keeps the bytes so far. For
    // example, 65536 held with 70000 needed becomes 131072.
    const qint64 capacity = std::max({needed, 2 * m_capacity, kFirstCapacity});
    std::unique_ptr<char[]> data(new char[size_t(capacity)]);
    if (m_size > 0)
        std::memcpy(data.get(), m_data.get(), size_t(m_size));
    m_data = std::move(data);
    m_capacity = capacity;
}

bool NumberLines::appendAscii(const QString &suffix)
{
    // Returns false when the segment or suffix is not ASCII. The size is then left unchanged, so
    // any bytes already copied get overwritten by the next append.
    if (!m_segmentAscii)
        return false;
    const int length = suffix.size();
    char *out = reserve(m_segmentSize + length + 2);
    std::memcpy(out, m_segmentBytes, size_t(m_segmentSize));
    char *digits = out + m_segmentSize;
    const QChar *in = suffix.constData();
    for (int i = 0; i < length; ++i) {
        const ushort unit = in[i].unicode();
        if (unit >= 0x80)
            return false;
        digits[i] = char(unit);
    }
    digits[length] = '\r';
    digits[length + 1] = '\n';
    m_size += m_segmentSize + length + 2;
    return true;
}

// Used for segments that setSegment() did not keep as bytes.
void NumberLines::appendEncoded(const QString &suffix)
{
    // One text, as the codec would see the whole line.
    appendText(m_segment + suffix + QLatin1String("\r\n"));
}

void NumberLines::appendBytes(const char *bytes, qint64 size)
{
    // A zero or negative size adds nothing and reserves no space.
    if (size <= 0)
        return;
    std::memcpy(reserve(size), bytes, size_t(size));
    m_size += size;
}
