#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class DbOperation;

// A whole table replaced without holding the database for the length of the replacement: the
// new rows go into a copy of the table's columns and keys ("<schema>.<table>_staged_<process>"),
// filled a few steps at a time beside the table in use, which a short transaction then puts in
// its place. Copies left by processes that ended are removed by the next replacement. One
// replacement of a table at a time in a process (its copy's name is the process's).
class TableReplacement
{
public:
    TableReplacement(const QString &schema, const QString &table);

    // Makes the copy anew, empty; false when the table is not there.
    bool begin();
    // Appends rowCount rows in parts, rows(first, count) giving the values of the columns named
    // (a list for each, of count values); true when every row was stored.
    bool append(const QStringList &columns, int rowCount,
                const std::function<QList<QVariantList>(int first, int count)> &rows);
    // In op, a Write operation: the table goes and the copy takes its name. True when it did.
    bool putInPlace(DbOperation &op);
    // Removes the copy (after a replacement that failed).
    void drop();

private:
    QString stagedName() const;
    void dropCopiesOfEndedProcesses(DbOperation &op);

    QString m_schema;
    QString m_table;
};
