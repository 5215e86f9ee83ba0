#pragma once

#include <QSortFilterProxyModel>

class TaskTableModel;

// The rows of a task table in the order its view sorts them. A heavy user's list holds hundreds
// of thousands of tasks, so a sort makes millions of comparisons: a column whose rows sort by
// their texts compares them where they lie, without a value made for each comparison, and a
// sort by a column whose rows all sort alike keeps the model's order without comparing them.
// Any other column sorts by the value of its sort role, as QSortFilterProxyModel does; each way
// gives the order QSortFilterProxyModel gives, equal rows in the model's order both ways.
class TaskSortModel : public QSortFilterProxyModel
{
public:
    TaskSortModel(TaskTableModel *model, QObject *parent);

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    const TaskTableModel *m_model;
};
