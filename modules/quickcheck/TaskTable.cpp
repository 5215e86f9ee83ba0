/*
 * Shared helpers that put the quick-check task tables into a placeholder state, either "no data"
 * or "loading", or bracket a fill. Each placeholder empties the rows, disables the table and
 * writes its one cell with sorting off, then turns sorting back on.
 */
#include "TaskTable_p.h"

#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QTableWidget>

void TaskTable::resetRows(QTableWidget *table, int rows)
{
    // Setting the count to 0 first drops every old item and cell widget, even when the row count
    // stays the same.
    table->setRowCount(0);
    table->setRowCount(rows);
}

void TaskTable::showNoData(QTableWidget *table, int rows, int row, int column)
{
    beginFill(table);
    resetRows(table, rows);
    table->setEnabled(false);
    auto *item = new QTableWidgetItem(QStringLiteral("   暂无信息"));
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setItem(row, column, item);
    table->setSortingEnabled(true);
}

void TaskTable::showLoading(QTableWidget *table, int rows, int row, int column, QMovie *movie)
{
    beginFill(table);
    resetRows(table, rows);
    table->setEnabled(false);
    auto *item = new QTableWidgetItem(QStringLiteral("  正在读取..."));
    item->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, column, item);
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    // QLabel::setMovie does not take ownership, so the caller keeps the movie and starts it. The
    // label goes with the next resetRows.
    label->setMovie(movie);
    table->setCellWidget(row, column, label);
    table->setSortingEnabled(true);
}

void TaskTable::beginFill(QTableWidget *table)
{
    table->setSortingEnabled(false);
}

void TaskTable::endFill(QTableWidget *table)
{
    table->setSortingEnabled(true);
    // This always sorts by column 0, in the order the header's indicator shows, whichever section
    // carries the indicator.
    table->sortItems(0, table->horizontalHeader()->sortIndicatorOrder());
}
