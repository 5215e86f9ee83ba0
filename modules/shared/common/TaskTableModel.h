#pragma once

#include <QAbstractTableModel>
#include <QStringRef>

// A task table's model as its sort (TaskSortModel) sees it: for each column, whether its rows
// sort by their texts as they are, compared where they lie, by the value of the sort role, or
// all alike.
class TaskTableModel : public QAbstractTableModel
{
public:
    // The value the rows sort by, where a column sorts by its sort role.
    static constexpr int SortRole = Qt::UserRole + 10;

    enum class SortBy {
        // The value of SortRole: numbers, marks, texts shown otherwise than they are.
        Role,
        // The row's text of the column (sortText()), which the view shows as it is.
        Text,
        // Nothing: every row sorts alike.
        Nothing
    };

    // How the rows sort by column.
    virtual SortBy sortBy(int column) const = 0;
    // The text a row sorts by in a column that sorts by Text; it refers to the model's texts.
    virtual QStringRef sortText(int row, int column) const = 0;

protected:
    using QAbstractTableModel::QAbstractTableModel;
};
