#include "TaskSortModel.h"

#include "TaskTableModel.h"

TaskSortModel::TaskSortModel(TaskTableModel *model, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_model(model)
{
    setSortRole(TaskTableModel::SortRole);
    setSourceModel(model);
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
