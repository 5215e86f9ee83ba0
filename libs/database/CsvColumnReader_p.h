#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringRef>
#include <QVariant>
#include <QVector>

// Reads a comma-separated file that a service delivers (GBK text, one record a line, no
// header, fields neither quoted nor trimmed) into one value list per field, ready to bind to a
// batch insert: column k holds field k of every accepted line, in file order. The file is read
// line by line; lines end with "\n" or "\r\n", and a "\r" ending the file ends its last line.
// A Unicode byte-order mark selects that encoding instead of GBK.
//
// A line with fewer than fieldCount fields (a blank line included) is skipped; fields after
// fieldCount are ignored. Blocking; touches no database.
class CsvColumnReader
{
public:
    // The largest file read. Today's base segment file, the largest the services send, is
    // 7.7 MB (321,047 segments of at most 30 bytes a line); every segment of the mobile
    // numbering plan (1300000 to 1999999) in the widest of these files (eleven fields, under
    // 90 bytes a line) stays below 64 MiB too. A larger file is no file of the services, and
    // reading it could exhaust the memory.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    enum Duplicates {
        KeepAll,
        // A record whose first field repeats an earlier one replaces that record's fields, so
        // a key column receives every value once (the last line wins).
        LastLineWins,
    };

    enum Keys {
        AnyKey,
        // A line counts only when its first field is a 7-digit segment and it holds no
        // carriage return but its line end (a file with "\r" line ends reads as one line).
        SegmentKey,
    };

    explicit CsvColumnReader(int fieldCount, Duplicates duplicates = KeepAll, Keys keys = AnyKey);

    // False when the file cannot be opened or is larger than MaxFileSize; the columns are
    // then empty.
    bool read(const QString &path);

    int rowCount() const { return m_columns.isEmpty() ? 0 : m_columns.first().size(); }
    const QList<QVariantList> &columns() const { return m_columns; }
    // Lines taken, repeated keys included, and lines skipped, blank lines not counted.
    int acceptedLineCount() const { return m_acceptedLines; }
    int skippedLineCount() const { return m_skippedLines; }

private:
    bool accepts(const QString &line, const QVector<QStringRef> &fields) const;
    void add(const QVector<QStringRef> &fields);

    int m_fieldCount;
    Duplicates m_duplicates;
    Keys m_keys;
    QList<QVariantList> m_columns;
    QHash<QString, int> m_rowOfKey;
    int m_acceptedLines = 0;
    int m_skippedLines = 0;
};
