#include "RowButtons.h"

#include "FocusMark.h"
#include "HeldKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTableView>

namespace {

QAbstractButton *pressable(const QTableView *table, int row, int column)
{
    auto *button = qobject_cast<QAbstractButton *>(table->indexWidget(table->model()->index(row, column)));
    return button && button->isEnabled() && button->isVisible() ? button : nullptr;
}

} // namespace

RowButtons::RowButtons(QTableView *table)
    : QObject(table)
    , m_table(table)
{
    table->installEventFilter(this);
}

void RowButtons::place(QTableView *table, int row, int column, QAbstractButton *button)
{
    button->setFocusPolicy(Qt::NoFocus);
    table->setIndexWidget(table->model()->index(row, column), button);
    if (!table->findChild<RowButtons *>(QString(), Qt::FindDirectChildrenOnly))
        new RowButtons(table);
    // A held key presses once.
    HeldKeys::watch();
}

bool RowButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_table || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    QAbstractButton *button = target(key->key());
    if (!button)
        return false;
    // The press may end the table and this filter with it. What it does may wait for a reply,
    // while the user goes on elsewhere in the window: the focus is left there (a refill that
    // moved it brings it back itself, TablePlace).
    const QPointer<QTableView> table = m_table;
    const FocusMark pressed(m_table);
    button->click();
    if (table)
        returnFocus(table, pressed.unmoved());
    return true;
}

void RowButtons::returnFocus(QTableView *table, bool toTable)
{
    // A dialog the press opened has closed: the keys go on in the table. A dialog without a
    // parent leaves no window active behind it (it may still count as active, hidden).
    const QWidget *active = QApplication::activeWindow();
    if (!active || !active->isVisible())
        table->activateWindow();
    if (toTable)
        table->setFocus(Qt::OtherFocusReason);
}

QAbstractButton *RowButtons::target(int key) const
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && key != Qt::Key_Space)
        return nullptr;
    const QModelIndex cell = m_table->currentIndex();
    const int row = cell.isValid() ? cell.row() : -1;
    if (row < 0)
        return nullptr;
    if (QAbstractButton *current = pressable(m_table, row, cell.column()))
        return current;
    if (!enter)
        return nullptr;
    QAbstractButton *only = nullptr;
    for (int column = 0; column < m_table->model()->columnCount(); ++column) {
        if (QAbstractButton *button = pressable(m_table, row, column)) {
            if (only)
                return nullptr;
            only = button;
        }
    }
    return only;
}
