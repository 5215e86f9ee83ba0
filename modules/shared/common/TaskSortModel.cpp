#include "TaskSortModel.h"

#include "TaskTableModel.h"

TaskSortModel::TaskSortModel(TaskTableModel *model, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_model(model)
{
    setSortRole(TaskTableModel::SortRole);
    setSourceModel(model);
}

void TaskSortModel::sort(int column, Qt::SortOrder order)
{
    // The model's order is the order of such a sort: no row is compared, and rows in that order
    // already are not laid out again.
    if (column >= 0 && m_model->sortBy(column) == TaskTableModel::SortBy::Nothing) {
        if (sortColumn() >= 0)
            QSortFilterProxyModel::sort(-1, order);
        return;
    }
    QSortFilterProxyModel::sort(column, order);
}

bool TaskSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    switch (m_model->sortBy(left.column())) {
    case TaskTableModel::SortBy::Text:
        // As QSortFilterProxyModel compares two strings (it is not locale aware here).
        return m_model->sortText(left.row(), left.column())
                   .compare(m_model->sortText(right.row(), right.column()), sortCaseSensitivity())
               < 0;
    case TaskTableModel::SortBy::Nothing:
        return false;
    case TaskTableModel::SortBy::Role:
        break;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}
