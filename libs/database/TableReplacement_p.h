#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class DbOperation;

// A whole table replaced without holding the database for the length of the replacement: the
// new rows go into a copy of the table's columns and keys ("<schema>.<table>_staged_<process>"),
// filled a few steps at a time beside the table in use. A short transaction then only renames:
// the table aside ("<table>_aside_<process>") and the copy into its place. The rows set aside go
// afterwards a stretch at a time (StretchedDelete), and the empty table is dropped: dropping a
// full one would hold the database as long as writing over every page it frees takes. What a
// replacement of a process that ended left (a copy, a table set aside) goes at the next
// replacement of the table, the same way. One replacement of a table at a time in a process
// (its tables' names are the process's).
class TableReplacement
{
public:
    TableReplacement(const QString &schema, const QString &table);

    // Removes what ended replacements of the table left, then makes the copy anew, empty; false
    // when the table is not there or something left stays (its thread asked to stop).
    bool begin();
    // Appends rowCount rows in parts, rows(first, count) giving the values of the columns named
    // (a list for each, of count values); true when every row was stored.
    bool append(const QStringList &columns, int rowCount,
                const std::function<QList<QVariantList>(int first, int count)> &rows);
    // In op, a Write operation: the table is set aside and the copy takes its name. True when it
    // did; the caller's commit decides.
    bool putInPlace(DbOperation &op);
    // Once the transaction of putInPlace has committed: removes the table set aside.
    void clearAside();
    // Removes the copy (after a replacement that failed).
    void drop();

private:
    QString stagedName() const;
    QString asideName() const;
    // The tables the replacements of ended processes, and earlier ones of this process, left.
    QStringList leftovers() const;
    // Deletes the table's rows a stretch at a time, then drops it; false when it stays.
    static bool remove(const QString &table);

    QString m_schema;
    QString m_table;
};
