#pragma once

#include <QObject>

class QAbstractButton;
class QTableView;

// The buttons in a table's rows ("查看", "下载", …) stay out of the Tab chain, so that the
// table is one stop and Tab moves on past it. From the keyboard they are pressed on their row
// instead: Enter, Return or Space presses the button of the current cell, and Enter or Return
// on another cell of a row with one enabled button presses that one. A held key presses once
// (HeldKeys); after the press (and the dialog it opened) the focus is back in the table, unless
// the user moved it on in the window while the press waited (a download's reply).
class RowButtons : public QObject
{
    Q_OBJECT

public:
    // Puts button into the cell (the table owns it) and lets the keys of the table press it.
    static void place(QTableView *table, int row, int column, QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit RowButtons(QTableView *table);

    QAbstractButton *target(int key) const;
    // The table's window active again; with table, the focus in the table.
    static void returnFocus(QTableView *table, bool toTable);

    QTableView *m_table;
};
