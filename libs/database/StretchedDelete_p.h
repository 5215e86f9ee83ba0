#pragma once

#include <QString>
#include <QVariantList>

// Deletes the rows of a table a stretch of its rows at a time, in rowid order, each stretch a
// step of a write in parts (DbOperation::writeSteps): a table of hundreds of thousands of rows
// goes in one pass over it, without a key read and without holding the window longer than a
// step, where one DELETE would hold it for the whole table (secure deletion writes over every
// page it frees). A step's stretch ends at the table's WriteStepItems-th row from where the step
// before ended; the last step takes whatever lies past the stretches before (rows stored
// meanwhile among them).
class StretchedDelete
{
public:
    // table is "<schema>.<table>"; the rows that meet condition go ("" every row), which binds
    // values. True when every part was stored and no statement failed.
    static bool run(const QString &table, const QString &condition = QString(),
                    const QVariantList &values = QVariantList());
};
