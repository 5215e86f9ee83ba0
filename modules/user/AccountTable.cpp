/*
 * Static helpers that reset and lay out the account record tables, make centred items, show a
 * placeholder row and finally turn sorting on.
 */
#include "AccountTable.h"

#include <QHeaderView>
#include <QTableWidget>

void AccountTable::init(QTableWidget *table, const Columns &columns, int rowCount)
{
    // Sorting goes off before the rows are cleared and refilled, so each item set afterwards stays
    // in the row it is put in.
    table->setSortingEnabled(false);
    table->clear();
    table->setRowCount(0);
    // Dropping both counts to zero discards the old rows and columns before the new column count
    // and header labels are set.
    table->setColumnCount(0);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setColumnCount(columns.size());
    QStringList headers;
    for (const auto &column : columns)
        headers.append(column.first);
    table->setHorizontalHeaderLabels(headers);
    table->setRowCount(rowCount);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    table->horizontalHeader()->setStyleSheet(QStringLiteral("font:12px"));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setFixedHeight(25);
    table->verticalHeader()->setFixedWidth(25);
    for (int i = 0; i < columns.size(); ++i)
        table->setColumnWidth(i, columns.at(i).second);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void AccountTable::showNoInfo(QTableWidget *table, const Columns &columns, int column,
                              Qt::Alignment alignment)
{
    // With three rows, the message sits in the middle row, index 1, of an otherwise empty table.
    init(table, columns, 3);
    table->setEnabled(false);
    auto *noInfo = new QTableWidgetItem(QStringLiteral("暂无信息"));
    noInfo->setTextAlignment(int(alignment | Qt::AlignVCenter));
    table->setItem(1, column, noInfo);
}

QTableWidgetItem *AccountTable::item(const QString &text, const QString &value)
{
    auto *item = new QTableWidgetItem(text);
    item->setData(Qt::UserRole, value);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

void AccountTable::sortByFirstColumn(QTableWidget *table)
{
    // The order is read before sorting is enabled, so the direction the header already shows is
    // the one applied to column 0.
    const Qt::SortOrder order = table->horizontalHeader()->sortIndicatorOrder();
    table->setSortingEnabled(true);
    table->sortByColumn(0, order);
}
