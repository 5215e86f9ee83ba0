#include "RowsInView.h"

#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

RowsInView::RowsInView(QTableView *table, std::function<bool(int row)> make)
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
    for (int i = 0; i < m_made.size();) {
        const QPersistentModelIndex &made = m_made.at(i);
        const int visual = made.isValid() ? rows->visualIndex(made.row()) : -1;
        if (visual >= first && visual <= last) {
            ++i;
            continue;
        }
        if (made.isValid())
            release(made.row());
        m_made.removeAt(i);
    }
    for (int visual = first; visual <= last; ++visual) {
        const int row = rows->logicalIndex(visual);
        if (m_make(row))
            m_made.append(QPersistentModelIndex(m_table->model()->index(row, 0)));
    }
}

void RowsInView::release(int row)
{
    const QAbstractItemModel *model = m_table->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex cell = model->index(row, column);
        const QPointer<QWidget> widget = m_table->indexWidget(cell);
        if (!widget)
            continue;
        m_table->setIndexWidget(cell, nullptr);
        // Once the event loop runs: a button may be on its way through its own click (a refresh
        // under its dialog moves the rows).
        if (widget)
            widget->deleteLater();
    }
}

void RowsInView::remake(int row)
{
    for (int i = 0; i < m_made.size(); ++i) {
        if (m_made.at(i).row() == row) {
            m_made.removeAt(i);
            break;
        }
    }
    release(row);
}

bool RowsInView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        update();
    return QObject::eventFilter(watched, event);
}
