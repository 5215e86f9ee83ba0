#include "TaskTable_p.h"

#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QTableWidget>

void TaskTable::setUp(QTableWidget *table, const QStringList &headers, const QList<int> &widths)
{
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStyleSheet(QStringLiteral("font:12px"));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setSortingEnabled(true);
    for (int i = 0; i < widths.size(); ++i)
        table->setColumnWidth(i, widths.at(i));
}

void TaskTable::resetRows(QTableWidget *table, int rows)
{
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
    table->sortItems(0, table->horizontalHeader()->sortIndicatorOrder());
}
