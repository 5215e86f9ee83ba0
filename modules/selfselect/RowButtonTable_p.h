#pragma once

#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>

class ListReply;
class QEvent;
class QModelIndex;
class QMovie;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// What the self-selected tabs share: tables whose columns are named by reply keys, filled
// from a row map (row r shows the r-th value of every key), with placeholder rows, cells
// that keep the raw value as user data, and row buttons that find their row.
class RowButtonTable
{
public:
    struct Column
    {
        const char *key;
        const char *header;
        int width;
    };

    // Columns, headers and widths; no editing, no grid, alternating rows, fixed sections,
    // the vertical header hidden, the vertical scroll bar always shown.
    static void setUp(QTableWidget *table, const QList<Column> &columns);
    // Clears every item and cell widget and leaves rows empty rows.
    static void clearTo(QTableWidget *table, int rows);
    // rows empty rows, the table disabled, text at (row, column).
    static void showPlaceholder(QTableWidget *table, int rows, int row, int column, const QString &text,
                                Qt::Alignment alignment);
    // A centred label showing movie at (row, column).
    static void showMovie(QTableWidget *table, int row, int column, QMovie *movie);

    // The records of a list reply; none, with the reply's memo written to the debug log under
    // name, when it failed.
    static QMultiMap<QString, QString> rowsOf(const ListReply &reply, const char *name);
    // Row r of a row map: the r-th value of each key ("" when it has fewer).
    static QMap<QString, QString> row(const QMultiMap<QString, QString> &rows, const QStringList &keys, int r);
    // A centred item showing text (also its tool tip) that keeps raw as user data.
    static QTableWidgetItem *item(const QString &text, const QString &raw);
    // A "txt-green" push button with the pointing-hand cursor.
    static QPushButton *button(const QString &text, QWidget *parent);
    // The first row whose cell widget in column is widget; -1 when none.
    static int rowOf(const QTableWidget *table, int column, const QWidget *widget);
    // The user data of (row, column); "" without an item.
    static QString raw(const QTableWidget *table, int row, int column);
    // Period texts: "%1天内" below 30 days, "1月内", "3月内", "半年内", else the number of days.
    static QString periodText(const QString &value);

    // Checks of the first column: the marks follow the selection.
    static void checksFollowSelection(QTableWidget *table);
    static void setAllChecks(QTableWidget *table, bool checked);
    static QList<int> checkedRows(const QTableWidget *table);
    // A click on a filled cell of the check column selects its row.
    static void selectOnCheckClick(QTableWidget *table, const QModelIndex &index);
    // While Control or Shift is down the table selects as usual, else a click adds to the
    // selection; true when event was such a key (the filter eats it).
    static bool switchSelectionMode(QTableWidget *table, QEvent *event);
};
