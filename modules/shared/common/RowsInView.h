#pragma once

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>

#include <functional>

class QTableView;

// Hands a table's rows to make() as they come into view: those in view when update() is
// called (after a fill; a table not shown yet, the rows its screen's height holds), and those a
// scroll, a resize or showing of the view, or a sort brings into it. A table of thousands of
// rows makes its cell widgets so for the rows shown only: Qt walks all of a view's cell widgets
// for each one it shows and paints. make() may get a row again and must leave a row it has made
// alone; it returns true when it made the row's widgets and can make them again, and such a
// row's cell widgets go once it leaves the view, so that paging from the top to the end keeps
// the widgets of about one screen.
class RowsInView : public QObject
{
    Q_OBJECT

public:
    RowsInView(QTableView *table, std::function<bool(int row)> make);

    void update();
    // Lets row's widgets go, so that the row is made again once in view (its record changed).
    void remake(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release(int row);

    QTableView *m_table;
    std::function<bool(int row)> m_make;
    // The rows whose widgets make() made, by their first cell, which a sort moves with them.
    QList<QPersistentModelIndex> m_made;
};
