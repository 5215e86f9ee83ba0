#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringRef>
#include <QVariant>
#include <QVector>

#include <functional>
#include <limits>

// Reads a comma-separated file that a service delivers (GBK text, one record a line, no
// header, fields neither quoted nor trimmed) into rows of fieldCount fields, handed out as one
// value list per field, a part of the rows at a time, ready to bind to a batch insert: column
// k holds field k of every accepted line, in file order. The file is read line by line; lines
// end with "\n" or "\r\n", and a "\r" ending the file ends its last line. A Unicode byte-order
// mark selects that encoding instead of GBK.
//
// A line with fewer than fieldCount fields (a blank line included) is skipped; fields after
// fieldCount are ignored. The kept fields of every row lie in one text, so that a row costs
// its characters and two numbers, however many of its fields are empty. Blocking; touches no
// database.
class CsvColumnReader
{
public:
    // The largest file read. Today's base segment file, the largest the services send, is
    // 7.7 MB (321,047 segments of at most 30 bytes a line); every segment of the mobile
    // numbering plan (1300000 to 1999999) in the widest of these files (eleven fields, under
    // 90 bytes a line) stays below 64 MiB too. A larger file is no file of the services, and
    // reading it could exhaust the memory.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

    // The most rows of a file of segments (base and dynamic segments, recommendations, segment
    // statistics), one row a segment: every 7-digit segment of the mobile prefixes 13 to 19,
    // 1300000 to 1999999. A file of more is no file of the services.
    static constexpr int MaxSegmentRows = 700000;
    // A file whose rows no plan counts (a region's packs) is bounded by its bytes alone.
    static constexpr int AnyRowCount = std::numeric_limits<int>::max();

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

    explicit CsvColumnReader(int fieldCount, Duplicates duplicates = KeepAll, Keys keys = AnyKey,
                             int maxRows = MaxSegmentRows);

    // Lines read between two questions to stopped: a few milliseconds of the read.
    static constexpr int LinesAsked = 4096;

    // False when the file cannot be opened, is larger than MaxFileSize or holds more than
    // maxRows rows, or when stopped (asked before each LinesAsked lines) answers true; no row
    // is then kept.
    bool read(const QString &path, const std::function<bool()> &stopped = {});

    int rowCount() const { return m_rowBegin.size(); }
    // The fields of rows first to first + count - 1, one list per field, each field as text.
    QList<QVariantList> columns(int first, int count) const;
    // Lines taken, repeated keys included, and lines skipped, blank lines not counted.
    int acceptedLineCount() const { return m_acceptedLines; }
    int skippedLineCount() const { return m_skippedLines; }

private:
    int fieldsEnd(const QString &line) const;
    bool accepts(const QString &line, int fieldsEnd) const;
    bool add(const QStringRef &fields);
    void clear();

    int m_fieldCount;
    Duplicates m_duplicates;
    Keys m_keys;
    int m_maxRows;
    // Row r's fields, "," between them, are m_text from m_rowBegin[r] to m_rowEnd[r].
    QString m_text;
    QVector<int> m_rowBegin;
    QVector<int> m_rowEnd;
    QHash<QString, int> m_rowOfKey;
    int m_acceptedLines = 0;
    int m_skippedLines = 0;
};
