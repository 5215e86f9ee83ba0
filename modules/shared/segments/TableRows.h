#pragma once

#include <QMap>

class QTableWidget;
class QTableWidgetItem;

// Filling rows of a table whose sorting stays on.
class TableRows
{
public:
    // Puts items (column -> item) into row. The item of the sorted column goes in last: the
    // table then moves the complete row to its place, where an item set earlier would have
    // moved the row away from the rest of its items. Switching sorting off and on around a
    // fill is no way out: with no column sorted, QTableWidget would sort by a wrong column.
    static void set(QTableWidget *table, int row, const QMap<int, QTableWidgetItem *> &items);
};
