#pragma once

#include "NumberLines_p.h"
#include "Sha1Digest_p.h"

#include <QFile>
#include <QString>

// A number text file being written for the user: GBK text (the codec of the users' Windows
// files), no byte-order mark, lines as the caller forms them. It is written under a name of a
// WorkingFolder and moved to its final name only when whole, so an interrupted or failed task
// never leaves a file that looks finished.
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

    // Creates the file, never opening one that exists; with append set, opens the file this
    // object closed before to write on at its end.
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
    // The digest (hexadecimal SHA-1, as FileIdentity takes it) of the bytes written into the
    // file since its open() created it, taken as they were written, so that the file need not be
    // read back; empty where it was appended to or a write failed.
    QByteArray digest() const;
    // Closes and removes the file.
    void discard();

private:
    void flushWhenFull();
    void flushBuffer();
    void writeBlock(const char *data, qint64 size);

    QFile m_file;
    NumberLines m_buffer;
    Sha1Digest m_hash;
    // Whether open() created the file: the digest is of all of it then.
    bool m_whole = false;
    bool m_failed = false;
};
