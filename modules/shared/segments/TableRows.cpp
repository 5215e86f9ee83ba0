/*
 * Puts one row's items into a table that may be sorting, holding back the item of the sorted
 * column so that it goes in last.
 */
#include "TableRows.h"

#include <QHeaderView>
#include <QTableWidget>

void TableRows::set(QTableWidget *table, int row, const QMap<int, QTableWidgetItem *> &items)
{
    const int sorted = table->isSortingEnabled() ? table->horizontalHeader()->sortIndicatorSection() : -1;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        if (it.key() != sorted)
            table->setItem(row, it.key(), it.value());
    }
    if (items.contains(sorted))
        table->setItem(row, sorted, items.value(sorted));
}
