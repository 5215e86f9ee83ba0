#include "TaskTable.h"

#include "KeptFocus.h"
#include "ServerMessage.h"
#include "TablePlace.h"

#include <database/RowMapReader.h>

#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>

namespace {

// Removes every row, the widgets of its cells first: a view that removes a row with a cell
// widget still counts the widget among its cells' widgets once it is gone, and takes a widget
// later made at its address (a dialog's) for it, dropping its current cell when that widget
// takes the focus.
void removeRows(QTableWidget *table)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->cellWidget(row, column))
                table->removeCellWidget(row, column);
        }
    }
    table->setRowCount(0);
}

} // namespace

void TaskTable::setUp(QTableWidget *table, const QStringList &titles, const QList<int> &widths, int keyColumn)
{
    table->setColumnCount(titles.size());
    table->setHorizontalHeaderLabels(titles);
    setUpView(table, widths, keyColumn);
}

void TaskTable::setUpView(QTableView *table, const QList<int> &widths, int keyColumn)
{
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves on to the next widget; the arrow keys move inside.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->setFixedWidth(30);
    table->verticalHeader()->setHidden(true);
    table->horizontalHeader()->setStyleSheet(QStringLiteral("font:12px"));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setSortingEnabled(true);
    for (int column = 0; column < widths.size(); ++column) {
        table->setColumnWidth(column, widths.at(column));
        table->setColumnHidden(column, widths.at(column) == 0);
    }
    TablePlace::keepBy(table, keyColumn);
}

void TaskTable::setUp(QTableWidget *table, const QList<Column> &columns, int keyColumn)
{
    QStringList titles;
    QList<int> widths;
    for (const Column &column : columns) {
        titles << QString::fromUtf8(column.title);
        widths << column.width;
    }
    setUp(table, titles, widths, keyColumn);
}

void TaskTable::showPlaceholder(QTableWidget *table, int rows, int row, int column,
                                const QString &text, Qt::Alignment alignment, Sorting sorting)
{
    TablePlace::leave(table);
    table->setSortingEnabled(false);
    removeRows(table);
    table->setRowCount(rows);
    KeptFocus::disable(table);
    auto *cell = new QTableWidgetItem(text);
    cell->setTextAlignment(alignment);
    // Unless asked otherwise, sorting stays off while the disabled placeholder shows, so its
    // cell stays where it is; the next fill turns it back on.
    table->setItem(row, column, cell);
    if (sorting.onForPlaceholder)
        table->setSortingEnabled(true);
}

void TaskTable::showLoading(QTableWidget *table, int rows, int row, int column, const QString &text,
                            Qt::Alignment alignment, QMovie *movie, int movieColumn,
                            Qt::Alignment movieAlignment, Sorting sorting)
{
    showPlaceholder(table, rows, row, column, text, alignment);
    auto *label = new QLabel;
    label->setAlignment(movieAlignment);
    label->setMovie(movie);
    table->setCellWidget(row, movieColumn, label);
    if (sorting.onForPlaceholder)
        table->setSortingEnabled(true);
}

QMap<QString, QString> TaskTable::record(const RowMapReader &rows, const QStringList &keys, int i)
{
    QMap<QString, QString> result;
    for (const QString &key : keys)
        result.insert(key, rows.value(key, i));
    return result;
}

void TaskTable::beginFill(QTableWidget *table, int count)
{
    TablePlace::leave(table);
    table->setSortingEnabled(false);
    removeRows(table);
    table->setRowCount(count);
    table->setEnabled(true);
    TablePlace::comeBackSoon(table);
}

void TaskTable::endFill(QTableWidget *table)
{
    table->setSortingEnabled(true);
}

QTableWidgetItem *TaskTable::item(const QString &text, const QVariant &display)
{
    auto *cell = new QTableWidgetItem;
    cell->setTextAlignment(Qt::AlignCenter);
    cell->setData(Qt::DisplayRole, display.isValid() ? display : QVariant(text));
    cell->setData(Qt::UserRole, text);
    cell->setToolTip(ServerMessage::toolTip(display.isValid() ? display.toString() : text));
    return cell;
}

TaskTable::Marks TaskTable::remember(const QTableWidget *table, int keyColumn)
{
    Marks marks;
    // A placeholder's rows are nobody's place.
    if (table->isEnabled()) {
        marks.top = userText(table, table->rowAt(0), keyColumn);
        marks.scroll = table->verticalScrollBar()->value();
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *tick = table->item(row, 0);
        const QTableWidgetItem *key = table->item(row, keyColumn);
        if (!key)
            continue;
        const QString text = key->data(Qt::UserRole).toString();
        if (tick && tick->checkState() == Qt::Checked)
            marks.ticked << text;
        if (key->isSelected())
            marks.selected << text;
    }
    return marks;
}

int TaskTable::restore(QTableWidget *table, int keyColumn, const Marks &marks, Restoring restoring)
{
    const QSet<QString> selectedKeys(marks.selected.begin(), marks.selected.end());
    QList<int> selected;
    for (int row = 0; row < table->rowCount() && !selectedKeys.isEmpty(); ++row) {
        if (selectedKeys.contains(userText(table, row, keyColumn)) && table->item(row, keyColumn))
            selected << row;
    }
    if (marks.selected.isEmpty() && restoring.firstRow && table->rowCount() > 0)
        selected << 0;
    if (selected.size() == 1) {
        table->selectRow(selected.constFirst());
    } else if (!selected.isEmpty()) {
        // One change of the selection for all rows: a page whose ticks follow the selection
        // redraws them once.
        // A run of rows is one range: the view checks each cell it paints against every range.
        QItemSelection rows;
        for (int at = 0; at < selected.size();) {
            int end = at;
            while (end + 1 < selected.size() && selected.at(end + 1) == selected.at(end) + 1)
                ++end;
            rows.select(table->model()->index(selected.at(at), 0),
                        table->model()->index(selected.at(end), table->columnCount() - 1));
            at = end + 1;
        }
        table->selectionModel()->select(rows, QItemSelectionModel::Select);
    }
    if (!selected.isEmpty() && restoring.byUser && table->isVisible())
        table->setFocus(Qt::OtherFocusReason);
    // After the selection, which may have set ticks of its own.
    const QSet<QString> ticked(marks.ticked.begin(), marks.ticked.end());
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *tick = table->item(row, 0);
        if (tick && table->item(row, keyColumn) && tick->data(Qt::CheckStateRole).isValid())
            tick->setCheckState(ticked.contains(userText(table, row, keyColumn)) ? Qt::Checked : Qt::Unchecked);
    }
    keepInView(table, keyColumn, marks);
    return selected.isEmpty() ? -1 : selected.constLast();
}

void TaskTable::keepInView(QTableWidget *table, int keyColumn, const Marks &marks)
{
    // Marks of a selection alone leave the view where the selection brought it.
    if (marks.scroll < 0)
        return;
    // The scroll bar's range follows the new rows only once the view lays them out.
    table->doItemsLayout();
    // The view scrolls to no cell of a hidden column, as the key's often is: the row is brought
    // up by a column in sight, and the columns stay where they were.
    const int shown = table->horizontalHeader()->logicalIndexAt(0);
    for (int row = 0; shown >= 0 && !marks.top.isEmpty() && row < table->rowCount(); ++row) {
        if (table->item(row, keyColumn) && userText(table, row, keyColumn) == marks.top) {
            const int across = table->horizontalScrollBar()->value();
            table->scrollTo(table->model()->index(row, shown), QAbstractItemView::PositionAtTop);
            table->horizontalScrollBar()->setValue(across);
            return;
        }
    }
    table->verticalScrollBar()->setValue(marks.scroll);
}

void TaskTable::tickAll(QTableWidget *table, Qt::CheckState state)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (QTableWidgetItem *tick = table->item(row, 0))
            tick->setCheckState(state);
    }
}

QList<int> TaskTable::tickedRows(const QTableWidget *table)
{
    QList<int> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *tick = table->item(row, 0);
        if (tick && tick->checkState() == Qt::Checked)
            rows << row;
    }
    return rows;
}

void TaskTable::ticksFollowSelection(QTableWidget *table)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (QTableWidgetItem *tick = table->item(row, 0))
            tick->setCheckState(tick->isSelected() ? Qt::Checked : Qt::Unchecked);
    }
}

void TaskTable::selectOnTickClick(QTableWidget *table, const QModelIndex &index)
{
    if (index.column() == 0 && table->item(index.row(), 0))
        table->selectRow(index.row());
}

bool TaskTable::switchSelectionMode(QAbstractItemView *view, QEvent *event)
{
    return switchSelectionMode({view}, event);
}

bool TaskTable::switchSelectionMode(std::initializer_list<QAbstractItemView *> views, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Control && key != Qt::Key_Shift)
        return false;
    const auto mode = event->type() == QEvent::KeyPress ? QAbstractItemView::ExtendedSelection
                                                        : QAbstractItemView::MultiSelection;
    for (QAbstractItemView *view : views)
        view->setSelectionMode(mode);
    return true;
}

QPushButton *TaskTable::button(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("class", QStringLiteral("txt-green"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

int TaskTable::rowOfWidget(const QTableWidget *table, int column, const QObject *widget)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (widget && table->cellWidget(row, column) == widget)
            return row;
    }
    return -1;
}

QString TaskTable::userText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *cell = table->item(row, column);
    return cell ? cell->data(Qt::UserRole).toString() : QString();
}

int TaskTable::toInt(const QString &text)
{
    return text.toInt(); // 0 when the text is no decimal integer
}

double TaskTable::toReal(const QString &text)
{
    return text.toDouble();
}

void TaskTable::refuse(QWidget *parent, const QString &text)
{
    ServerMessage::critical(parent, QStringLiteral("提示"), text);
}

