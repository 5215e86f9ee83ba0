#pragma once

#include <QFile>
#include <QString>

#include <memory>

class QTextEncoder;

// A number text file being written for the user: GBK text (the codec of the users' Windows
// files), no byte-order mark, lines as the caller forms them.
//
// Text is collected and written in large blocks; every block must reach the file whole, so a
// full disk or a failing device is never taken for a written file. close() tells whether all
// text written since open() arrived.
class NumberTextFile
{
public:
    explicit NumberTextFile(const QString &path);
    ~NumberTextFile();

    QString path() const { return m_file.fileName(); }

    // Opens for writing, replacing the file's content, or appending to it when append is set.
    bool open(bool append = false);

    void write(const QString &text)
    {
        m_buffer += text;
        flushWhenFull();
    }
    // segment + suffix + "\r\n".
    void writeLine(const QString &segment, const QString &suffix)
    {
        m_buffer += segment;
        m_buffer += suffix;
        m_buffer += QLatin1String("\r\n");
        flushWhenFull();
    }

    // Writes what is left and closes; true when everything written since open() reached the
    // file. A file that is not open gives false.
    bool close();

private:
    void flushWhenFull();
    void flushBuffer();

    QFile m_file;
    std::unique_ptr<QTextEncoder> m_encoder;
    QString m_buffer;
    bool m_failed = false;
};
