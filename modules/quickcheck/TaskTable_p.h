#pragma once

#include <QString>

class QMovie;
class QTableWidget;
class QWidget;

// What the quick-check task tabs share: their placeholders and the service-state check.
class TaskTable
{
public:
    // Service states of the tabs.
    enum ServiceState { Usable = 0, SignedOut = 1, NotOpened = 2, Unreachable = 3 };

    // Row count 0 and then rows, so that old items and cell widgets go.
    static void resetRows(QTableWidget *table, int rows);
    // A disabled table of rows empty rows with "   暂无信息" in one cell.
    static void showNoData(QTableWidget *table, int rows, int row, int column);
    // A disabled table of rows empty rows with "  正在读取..." under the loading animation.
    static void showLoading(QTableWidget *table, int rows, int row, int column, QMovie *movie);
    // States 1 to 3 show their critical box "提示" (parent: parent) and answer false.
    static bool checkServiceState(QWidget *parent, int state);
    // The table filled with sorting on would move rows while their cells are set: fill it
    // between these two, which sorts by column 0 in the header's order afterwards.
    static void beginFill(QTableWidget *table);
    static void endFill(QTableWidget *table);
};
