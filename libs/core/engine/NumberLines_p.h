#pragma once

#include <QString>

#include <cstring>
#include <memory>

class QTextEncoder;

// Lines of numbers as the bytes of a number text file (GBK, the codec of the users' Windows
// files), built by one thread at a time. ASCII text is copied as it is, since GBK keeps it
// unchanged; anything else goes through the codec.
//
// Lines are written for one segment at a time: setSegment(), then its suffixes.
class NumberLines
{
public:
    NumberLines();
    ~NumberLines();
    NumberLines(NumberLines &&other) noexcept;
    NumberLines &operator=(NumberLines &&other) noexcept;

    // The segment that the following numbers begin with.
    void setSegment(const QString &segment);
    // The current segment + suffix + "\r\n".
    void appendLine(const QString &suffix)
    {
        if (!appendUsual(suffix) && !appendAscii(suffix))
            appendEncoded(suffix);
    }
    // Takes back the "\r\n" of the last line.
    void removeLineEnd() { m_size -= 2; }
    // The current segment followed by the 4 digits of value (0 .. 9999) and "\r\n": the line
    // of a suffix known to be those digits.
    void appendDigitsLine(int value);
    // Any text, as it is.
    void appendText(const QString &text);
    // Bytes formed elsewhere.
    void appendBytes(const char *bytes, qint64 size);

    const char *data() const { return m_data.get(); }
    qint64 size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Empties the lines and keeps the space for the next ones.
    void clear() { m_size = 0; }

private:
    // Room for more bytes after the current ones.
    char *reserve(qint64 more)
    {
        if (m_size + more > m_capacity)
            grow(m_size + more);
        return m_data.get() + m_size;
    }
    void grow(qint64 needed);
    // A line of 7 and 4 ASCII characters, the usual one: in a few moves.
    bool appendUsual(const QString &suffix)
    {
        if (m_segmentSize != 7 || suffix.size() != 4)
            return false;
        quint64 units;
        std::memcpy(&units, suffix.constData(), sizeof units);
        if (units & 0xff80ff80ff80ff80ULL)
            return false;
        const quint32 bytes = quint32((units & 0xff) | ((units >> 8) & 0xff00)
                                      | ((units >> 16) & 0xff0000) | ((units >> 24) & 0xff000000));
        char *out = reserve(16);
        std::memcpy(out, m_segmentBytes, 8);
        std::memcpy(out + 7, &bytes, 4);
        std::memcpy(out + 11, "\r\n", 2);
        m_size += 13;
        return true;
    }
    bool appendAscii(const QString &suffix);
    void appendEncoded(const QString &suffix);

    std::unique_ptr<char[]> m_data;
    qint64 m_size = 0;
    qint64 m_capacity = 0;
    // The segment when it is not ASCII.
    QString m_segment;
    // The segment's bytes when it is ASCII.
    char m_segmentBytes[16] = {};
    int m_segmentSize = 0;
    bool m_segmentAscii = true;
    std::unique_ptr<QTextEncoder> m_encoder;
};
