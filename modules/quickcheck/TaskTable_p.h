#pragma once

#include <QList>
#include <QStringList>

class QMovie;
class QTableWidget;

// What the quick-check task tabs share: their placeholders and fills.
class TaskTable
{
public:
    // Row count 0 and then rows, so that old items and cell widgets go.
    static void resetRows(QTableWidget *table, int rows);
    // A disabled table of rows empty rows with "   暂无信息" in one cell.
    static void showNoData(QTableWidget *table, int rows, int row, int column);
    // A disabled table of rows empty rows with "  正在读取..." under the loading animation.
    static void showLoading(QTableWidget *table, int rows, int row, int column, QMovie *movie);
    // The table filled with sorting on would move rows while their cells are set: fill it
    // between these two, which sorts by column 0 in the header's order afterwards.
    static void beginFill(QTableWidget *table);
    static void endFill(QTableWidget *table);
};
