#pragma once

#include "NumberLines_p.h"

#include <QFile>
#include <QString>

// A number text file being written for the user: GBK text (the codec of the users' Windows
// files), no byte-order mark, lines as the caller forms them.
//
// Text is collected and written in large blocks; every block must reach the file whole, so a
// full disk or a failing device is never taken for a written file. close() tells whether all
// text written since open() arrived.
//
// A file meant for a final name is written under workingPath() of that name and moved to it
// by commit() only when whole, so an interrupted or failed task never leaves a file that looks
// finished.
class NumberTextFile
{
public:
    explicit NumberTextFile(const QString &path);
    ~NumberTextFile();

    // The name a file is written under until commit() gives it finalPath.
    static QString workingPath(const QString &finalPath);
    // Moves a closed, whole file from from to to, replacing a file left there before.
    static bool replace(const QString &from, const QString &to);

    QString path() const { return m_file.fileName(); }

    // Opens for writing, replacing the file's content, or appending to it when append is set.
    bool open(bool append = false);

    void write(const QString &text)
    {
        m_buffer.appendText(text);
        flushWhenFull();
    }
    // segment + suffix + "\r\n".
    void writeLine(const QString &segment, const QString &suffix)
    {
        m_buffer.setSegment(segment);
        m_buffer.appendLine(suffix);
        flushWhenFull();
    }
    // Lines formed elsewhere, after the text written before.
    void write(const NumberLines &lines);

    // Writes what is left and closes; true when everything written since open() reached the
    // file. A file that is not open gives false.
    bool close();
    // Closes and moves the file to finalPath; false (the file removed) when it was not written
    // whole or cannot be moved.
    bool commit(const QString &finalPath);
    // Closes and removes the file.
    void discard();

private:
    void flushWhenFull();
    void flushBuffer();
    void writeBlock(const char *data, qint64 size);

    QFile m_file;
    NumberLines m_buffer;
    bool m_failed = false;
};
