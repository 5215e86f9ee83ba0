#pragma once

#include <QObject>
#include <QString>

class QTableView;

// Where the keyboard user is in a table of the service tabs, kept while a refill empties the
// table (and a placeholder disables it: KeptFocus): the current row by the key its key column
// holds as user data, and the current column. Once rows are back and the event loop runs
// again (the fill and its sorting done), the current cell comes back where its row still
// exists, with the focus, unless the focus moved on meanwhile. A table without its window's
// focus keeps nothing. TaskTable drives it.
class TablePlace : public QObject
{
    Q_OBJECT

public:
    // The rows of table are known by the user data of keyColumn.
    static void keepBy(QTableView *table, int keyColumn);
    // Before the rows go. A place remembered by an earlier refill and not yet back stays.
    static void leave(QTableView *table);
    // Rows come: the place comes back once the event loop runs again.
    static void comeBackSoon(QTableView *table);

private:
    TablePlace(QTableView *table, int keyColumn);

    static TablePlace *of(const QTableView *table);
    void comeBack();

    QTableView *m_table;
    int m_keyColumn;
    bool m_left = false;
    bool m_coming = false;
    QString m_key;
    int m_column = -1;
};
