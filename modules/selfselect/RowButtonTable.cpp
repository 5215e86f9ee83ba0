/*
 * Static helpers for the self-select tabs. setUp fixes the columns; clearTo, showPlaceholder and
 * showMovie draw the empty and loading states. row and item turn a row map into cells that keep
 * their raw values, and button and rowOf let a row's button find its row. The check helpers keep
 * first-column check marks in step with the selection, and rowsOf and periodText read replies and
 * day counts the same way ReplyRows does.
 */
#include "RowButtonTable_p.h"

#include <base/DebugLine.h>
#include <soapcall/ListReply.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTableWidget>

void RowButtonTable::setUp(QTableWidget *table, const QList<Column> &columns)
{
    table->setColumnCount(columns.size());
    QStringList headers;
    for (const Column &column : columns)
        headers << QString::fromUtf8(column.header);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    table->verticalHeader()->setFixedWidth(30);
    table->horizontalHeader()->setStyleSheet(QStringLiteral("font:12px"));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int i = 0; i < columns.size(); ++i) {
        table->setColumnWidth(i, columns.at(i).width);
        // A width of 0 hides the column, so a key can travel in the table without being shown.
        table->setColumnHidden(i, columns.at(i).width == 0);
    }
}

void RowButtonTable::clearTo(QTableWidget *table, int rows)
{
    // Dropping to zero rows first removes every item and cell widget, not only the rows beyond the
    // new count.
    table->setRowCount(0);
    table->setRowCount(rows);
}

void RowButtonTable::showPlaceholder(QTableWidget *table, int rows, int row, int column, const QString &text,
                                     Qt::Alignment alignment)
{
    const bool sorting = table->isSortingEnabled();
    // With sorting on, setItem could move the row, so sorting is turned off while the item is
    // placed and restored afterwards.
    table->setSortingEnabled(false);
    clearTo(table, rows);
    // The disabled table keeps the placeholder from being selected or clicked.
    table->setEnabled(false);
    auto *cell = new QTableWidgetItem(text);
    cell->setTextAlignment(alignment);
    table->setItem(row, column, cell);
    table->setSortingEnabled(sorting);
}

void RowButtonTable::showMovie(QTableWidget *table, int row, int column, QMovie *movie)
{
    auto *label = new QLabel;
    label->setMovie(movie);
    label->setAlignment(Qt::AlignCenter);
    // The table takes ownership of the label, while the movie stays with the caller.
    table->setCellWidget(row, column, label);
}

QMap<QString, QString> RowButtonTable::row(const QMultiMap<QString, QString> &rows, const QStringList &keys, int r)
{
    QMap<QString, QString> values;
    for (const QString &key : keys)
        values.insert(key, rows.values(key).value(r));
    return values;
}

QTableWidgetItem *RowButtonTable::item(const QString &text, const QString &raw)
{
    auto *cell = new QTableWidgetItem(text);
    cell->setTextAlignment(Qt::AlignCenter);
    cell->setToolTip(text);
    // The raw value is kept apart from the shown text, which may be formatted such as a period
    // text, so raw() can read it back.
    cell->setData(Qt::UserRole, raw);
    return cell;
}

QPushButton *RowButtonTable::button(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Style sheets can select the button by this dynamic "class" property.
    button->setProperty("class", QStringLiteral("txt-green"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

int RowButtonTable::rowOf(const QTableWidget *table, int column, const QWidget *widget)
{
    // A linear search over the rows returns the first match.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->cellWidget(row, column) == widget)
            return row;
    }
    return -1;
}

QString RowButtonTable::raw(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *cell = table->item(row, column);
    return cell ? cell->data(Qt::UserRole).toString() : QString();
}

QString RowButtonTable::periodText(const QString &value)
{
    // Text that is not a number reads as 0, so it becomes "0天内".
    const int days = value.toInt();
    if (days < 30)
        return QStringLiteral("%1天内").arg(days);
    switch (days) {
    case 30:
        return QStringLiteral("1月内");
    case 90:
        return QStringLiteral("3月内");
    case 180:
        return QStringLiteral("半年内");
    default:
        return QString::number(days);
    }
}

void RowButtonTable::checksFollowSelection(QTableWidget *table)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        // Rows without a first-column item, such as placeholder rows, are skipped.
        if (QTableWidgetItem *first = table->item(row, 0))
            first->setCheckState(first->isSelected() ? Qt::Checked : Qt::Unchecked);
    }
}

void RowButtonTable::setAllChecks(QTableWidget *table, bool checked)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (QTableWidgetItem *first = table->item(row, 0))
            first->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

QList<int> RowButtonTable::checkedRows(const QTableWidget *table)
{
    QList<int> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *first = table->item(row, 0);
        if (first && first->checkState() == Qt::Checked)
            rows << row;
    }
    return rows;
}

void RowButtonTable::selectOnCheckClick(QTableWidget *table, const QModelIndex &index)
{
    // Clicks on other columns, or on an empty check cell, leave the selection alone.
    if (index.column() == 0 && table->item(index.row(), 0))
        table->selectRow(index.row());
}

bool RowButtonTable::switchSelectionMode(QTableWidget *table, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Control && key != Qt::Key_Shift)
        return false;
    // A press switches to the usual extended selection; a release returns to multi-selection,
    // where each click toggles a row.
    table->setSelectionMode(event->type() == QEvent::KeyPress ? QAbstractItemView::ExtendedSelection
                                                              : QAbstractItemView::MultiSelection);
    return true;
}

QMultiMap<QString, QString> RowButtonTable::rowsOf(const ListReply &reply, const char *name)
{
    // A return code of 1 means success.
    if (reply.getRtnCode() == 1)
        return reply.getRs();
    DebugLine::write(QStringLiteral("%1 \"%2\"").arg(QLatin1String(name), reply.getRtnMemo()));
    return {};
}
