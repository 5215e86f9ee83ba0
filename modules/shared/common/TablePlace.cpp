/*
 * Keeps one TablePlace per table as the table's direct child, so it is found again and freed with
 * the table. leave() records the place once and comeBackSoon() queues comeBack() once. The flags
 * make repeated calls before the return do nothing.
 */
#include "TablePlace.h"

#include "KeptFocus.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

TablePlace::TablePlace(QTableView *table, int keyColumn)
    : QObject(table)
    , m_table(table)
    , m_keyColumn(keyColumn)
{
}

TablePlace *TablePlace::of(const QTableView *table)
{
    // Only a direct child counts, so a place kept for a nested table is not taken for this
    // table's.
    return table->findChild<TablePlace *>(QString(), Qt::FindDirectChildrenOnly);
}

void TablePlace::keepBy(QTableView *table, int keyColumn)
{
    // A second call only changes the key column; it never makes a second place.
    if (TablePlace *place = of(table))
        place->m_keyColumn = keyColumn;
    else
        new TablePlace(table, keyColumn);
}

void TablePlace::leave(QTableView *table)
{
    TablePlace *place = of(table);
    // A disabled table shows a placeholder: nothing of the user's is there.
    if (!place || place->m_left || !table->isEnabled() || !KeptFocus::isIn(table))
        return;
    place->m_left = true;
    const QModelIndex current = table->currentIndex();
    // The key is read from keyColumn of the current row, whatever column is current. With no
    // current cell the key stays empty, so comeBack() restores only the focus.
    place->m_key = current.isValid() ? current.sibling(current.row(), place->m_keyColumn).data(Qt::UserRole).toString()
                                     : QString();
    place->m_column = current.column();
}

void TablePlace::comeBackSoon(QTableView *table)
{
    TablePlace *place = of(table);
    if (!place || !place->m_left || place->m_coming)
        return;
    place->m_coming = true;
    QMetaObject::invokeMethod(place, &TablePlace::comeBack, Qt::QueuedConnection);
}

void TablePlace::comeBack()
{
    m_coming = false;
    // A placeholder shows again: the next fill brings the place back.
    if (!m_left || !m_table->isEnabled())
        return;
    m_left = false;
    if (!KeptFocus::unmoved(m_table) && !KeptFocus::isIn(m_table))
        return;
    const QAbstractItemModel *model = m_table->model();
    for (int row = 0; !m_key.isEmpty() && m_column >= 0 && row < model->rowCount(); ++row) {
        if (model->index(row, m_keyColumn).data(Qt::UserRole).toString() == m_key) {
            // The selection stays as the refill left it, and so do the rows in view.
            const int top = m_table->verticalScrollBar()->value();
            // setCurrentIndex scrolls to the cell, so the scroll value is put back afterwards.
            m_table->selectionModel()->setCurrentIndex(m_table->model()->index(row, m_column),
                                                       QItemSelectionModel::NoUpdate);
            m_table->verticalScrollBar()->setValue(top);
            break;
        }
    }
    // This runs even when the row is gone, so the table still gets the focus back.
    m_table->setFocus(Qt::OtherFocusReason);
}
