#include "RowsInView.h"

#include <QEvent>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

RowsInView::RowsInView(QTableWidget *table, std::function<void(int row)> make)
    : QObject(table)
    , m_table(table)
    , m_make(std::move(make))
{
    table->viewport()->installEventFilter(this);
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &RowsInView::update);
    // A sort moves other rows into view.
    connect(table->model(), &QAbstractItemModel::layoutChanged, this, &RowsInView::update);
}

void RowsInView::update()
{
    const QWidget *view = m_table->viewport();
    const QHeaderView *rows = m_table->verticalHeader();
    const int count = rows->count();
    if (count == 0)
        return;
    // A view not shown yet (a tab behind another) has no size of its own: it may show as many
    // rows as its screen holds, and its showing brings the rows it does show.
    const int height = view->isVisible() ? view->height() : m_table->screen()->availableGeometry().height();
    if (height <= 0)
        return;
    int first = rows->visualIndexAt(0);
    // Past the last row: the rows end within the view.
    int last = rows->visualIndexAt(height - 1);
    if (first < 0)
        first = 0;
    if (last < 0)
        last = count - 1;
    for (int visual = first; visual <= last; ++visual)
        m_make(rows->logicalIndex(visual));
}

bool RowsInView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        update();
    return QObject::eventFilter(watched, event);
}
