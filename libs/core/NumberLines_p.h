#pragma once

#include <QString>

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
        if (!appendAscii(suffix, true))
            appendEncoded(suffix, true);
    }
    // The current segment + suffix, without a line end.
    void appendNumber(const QString &suffix)
    {
        if (!appendAscii(suffix, false))
            appendEncoded(suffix, false);
    }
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
    bool appendAscii(const QString &suffix, bool lineEnd);
    void appendEncoded(const QString &suffix, bool lineEnd);

    std::unique_ptr<char[]> m_data;
    qint64 m_size = 0;
    qint64 m_capacity = 0;
    QString m_segment;
    // The segment's bytes when it is ASCII.
    char m_segmentBytes[16];
    int m_segmentSize = 0;
    bool m_segmentAscii = true;
    std::unique_ptr<QTextEncoder> m_encoder;
};
