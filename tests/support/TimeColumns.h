#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QTableView>

#include <algorithm>

// Times of the finished tabs' lists, which sort by their text: the services write
// "yyyy-MM-dd hh:mm:ss", whose text sorts in time order; any other text sorts as text.
namespace TimeColumns {

// Times whose text order differs from the order of their digits joined into one number.
inline QStringList times()
{
    return {QStringLiteral("2025-01-31 23:59:59"), QStringLiteral("2026-12-12 10:05"), QStringLiteral("2026-12-12"),
            QString(), QStringLiteral("x")};
}

// times() as a sort by their column shows them.
inline QStringList sorted(Qt::SortOrder order)
{
    QStringList texts = times();
    std::sort(texts.begin(), texts.end());
    if (order == Qt::DescendingOrder)
        std::reverse(texts.begin(), texts.end());
    return texts;
}

// The texts (user data) of a column in the order the table shows its rows.
inline QStringList shown(const QTableView *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts << table->model()->index(row, column).data(Qt::UserRole).toString();
    return texts;
}

} // namespace TimeColumns
