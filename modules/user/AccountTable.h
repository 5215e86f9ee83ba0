#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QTableWidget;
class QTableWidgetItem;

// The look and filling of the account centre's record tables (payments, services).
class AccountTable
{
public:
    // Header text and width of each column.
    using Columns = QList<QPair<QString, int>>;

    // Empties the table and lays it out anew with rowCount rows. Sorting stays off until
    // sortByFirstColumn(): filling under an active sort would move rows between two cells.
    static void init(QTableWidget *table, const Columns &columns, int rowCount);
    // Three empty rows in a disabled table, one cell saying there is no information.
    static void showNoInfo(QTableWidget *table, const Columns &columns, int column,
                           Qt::Alignment alignment);
    // A centred item showing text and keeping value as user data.
    static QTableWidgetItem *item(const QString &text, const QString &value);
    // Turns sorting on and sorts by column 0 in the order the header shows.
    static void sortByFirstColumn(QTableWidget *table);
};
