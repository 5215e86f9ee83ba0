#pragma once

#include "ShkjTasks.h"

#include <shared/common/TaskRowsModel.h>

#include <QStringList>

// The rows of the quick check's task tab (TaskRowsModel): queued uploads, then check records,
// one row a task, matched by their kind and id (a queued file lays the list anew, as new rows
// come last). Numbers sort as numbers, the time as its text.
class ShkjTaskModel : public TaskRowsModel<ShkjTasks::Task>
{
    Q_OBJECT

public:
    explicit ShkjTaskModel(QObject *parent = nullptr);

    // The raw value of a task's column; empty on a placeholder.
    QString value(int row, int column) const;
    bool isUpload(int row) const;
    // The number a task's widgets show (an upload's percentage).
    double number(int row) const;
    // A task's key: its kind and id. Empty on a placeholder.
    QString key(int row) const;
    // The row of the task of key; -1 when none.
    int rowOf(const QString &key) const;
    // The first row of a task of id, an upload's or a record's; -1 when none.
    int rowOfId(const QString &id) const;

protected:
    QVariant cell(const ShkjTasks::Task &task, int column, int role) const override;
    SortBy columnSort(int column) const override;
};
