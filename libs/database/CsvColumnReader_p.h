#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringRef>
#include <QVariant>
#include <QVector>

// Reads a comma-separated file that a service delivers (GBK text, one record a line, no
// header, fields neither quoted nor trimmed) into one value list per field, ready to bind to a
// batch insert: column k holds field k of every accepted line, in file order.
//
// A line with fewer than fieldCount fields (a blank line included) is skipped; fields after
// fieldCount are ignored. Blocking; touches no database.
class CsvColumnReader
{
public:
    enum Duplicates {
        KeepAll,
        // A record whose first field repeats an earlier one replaces that record's fields, so
        // a key column receives every value once (the last line wins).
        LastLineWins,
    };

    explicit CsvColumnReader(int fieldCount, Duplicates duplicates = KeepAll);

    // False when the file cannot be opened; the columns are then empty.
    bool read(const QString &path);

    int rowCount() const { return m_columns.isEmpty() ? 0 : m_columns.first().size(); }
    const QList<QVariantList> &columns() const { return m_columns; }

private:
    void add(const QVector<QStringRef> &fields);

    int m_fieldCount;
    Duplicates m_duplicates;
    QList<QVariantList> m_columns;
    QHash<QString, int> m_rowOfKey;
};
