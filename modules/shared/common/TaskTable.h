#pragma once

#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>

class QAbstractItemView;
class RowMapReader;
class QEvent;
class QModelIndex;
class QMovie;
class QPushButton;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// How a table sorts around its placeholders. A fill ends sorted as the header shows: by the
// column and in the order the user chose.
struct TableSorting
{
    // Sorting stays on while a placeholder shows (its cell may then move with a header click).
    bool onForPlaceholder = false;
};

// How a redraw selects rows again (TaskTable::restore).
struct TableRestoring
{
    // Row 0 is selected when no row was selected before.
    bool firstRow = true;
    // The user caused the redraw (a filter, a delete, a query): a shown table takes the focus
    // when a row is selected. A timer's, a sync's or a reply's redraw leaves the focus where it
    // is, or the keys typed elsewhere would go into the table; a table that had the focus keeps
    // it and its current row (TablePlace).
    bool byUser = false;
};

// The table code of the check modules' tabs: set-up, the placeholder and loading looks, the
// fill of a row map (every record in one table row, whatever column the view sorts by), the
// ticks and selection kept across a redraw by a key column's user data, and the Control/Shift
// selection switch that every page's multi-selection tables share.
class TaskTable
{
public:
    // A column named by the key of its values, with its title and width.
    struct Column
    {
        const char *key;
        const char *title;
        int width;
    };

    // What a redraw keeps: the keys of the selected rows and the keys of the ticked rows, and
    // the rows in view: the key of the top one and the scroll value.
    struct Marks
    {
        QStringList selected;
        QStringList ticked;
        QString top = QString();
        // -1: no place of the view remembered (a selection alone).
        int scroll = -1;
    };


    using Sorting = TableSorting;
    using Restoring = TableRestoring;

    // Read-only, no grid, alternating rows, single whole-row selection, hidden vertical
    // header, fixed sections, horizontal scroll bar off and vertical on, sorting enabled;
    // columns of width 0 hidden, so that no key moves the cursor there (their cells keep the
    // values the code reads). A refill keeps the keyboard's place in the table (TablePlace)
    // by the user data of keyColumn, the key of a row's record.
    static void setUp(QTableWidget *table, const QStringList &titles, const QList<int> &widths, int keyColumn = 0);
    static void setUp(QTableWidget *table, const QList<Column> &columns, int keyColumn = 0);
    // The same for a view whose model gives the columns and their titles.
    static void setUpView(QTableView *table, const QList<int> &widths, int keyColumn = 0);

    // rows empty disabled rows with text at (row, column); with a movie, a label playing it
    // becomes the cell widget of movieCell (row, column). The focus and the current cell come
    // back with the next fill.
    static void showPlaceholder(QTableWidget *table, int rows, int row, int column,
                                const QString &text, Qt::Alignment alignment, Sorting sorting = {});
    static void showLoading(QTableWidget *table, int rows, int row, int column,
                            const QString &text, Qt::Alignment alignment, QMovie *movie,
                            int movieColumn, Qt::Alignment movieAlignment, Sorting sorting = {});

    // Record i of a row map: for each key its i-th value. The reader keeps each key's values,
    // so that a fill reads every record in the same time however many there are.
    static QMap<QString, QString> record(const RowMapReader &rows, const QStringList &keys, int i);

    // Starts a fill: count enabled empty rows, sorting off so no row moves while it fills. Once
    // the fill is done and the event loop runs again, the focus and the current cell come back.
    static void beginFill(QTableWidget *table, int count);
    // Ends it: sorting back on, which sorts by the header's sort indicator.
    static void endFill(QTableWidget *table);

    // A centred cell: display value, tooltip and user data (the raw text).
    static QTableWidgetItem *item(const QString &text, const QVariant &display = QVariant());

    static Marks remember(const QTableWidget *table, int keyColumn);
    // Selects the rows whose keys were selected that are still there (see Restoring) and ticks
    // exactly the rows whose keys were ticked, so the ticks stay by task whatever the selection
    // did. The rows in view stay (keepInView). Returns the last row selected, -1 when none.
    static int restore(QTableWidget *table, int keyColumn, const Marks &marks, Restoring restoring = {});
    // Brings the row that was at the top of the view back there, or, once it is gone, the
    // scroll value back, so that a refresh leaves the user reading where they were.
    static void keepInView(QTableWidget *table, int keyColumn, const Marks &marks);

    // Ticks (or clears) every row that has an item in column 0.
    static void tickAll(QTableWidget *table, Qt::CheckState state);
    static QList<int> tickedRows(const QTableWidget *table);
    // The ticks of column 0 follow the selection.
    static void ticksFollowSelection(QTableWidget *table);
    // A click on a filled cell of the tick column selects its row.
    static void selectOnTickClick(QTableWidget *table, const QModelIndex &index);
    // While Control or Shift is down the views select as usual, else a click adds to the
    // selection; true when event was such a key (the filter eats it). The views of one page
    // switch together.
    static bool switchSelectionMode(QAbstractItemView *view, QEvent *event);
    static bool switchSelectionMode(std::initializer_list<QAbstractItemView *> views, QEvent *event);

    // A row's "txt-green" push button with the pointing-hand cursor, for RowButtons::place().
    static QPushButton *button(const QString &text, QWidget *parent = nullptr);

    // The row whose cell widget in column is widget; -1 when none.
    static int rowOfWidget(const QTableWidget *table, int column, const QObject *widget);
    // User data of the item at (row, column); empty without an item.
    static QString userText(const QTableWidget *table, int row, int column);

    static int toInt(const QString &text);
    static double toReal(const QString &text);

    // A critical box titled "提示" with one OK button.
    static void refuse(QWidget *parent, const QString &text);
};

