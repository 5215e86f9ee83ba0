#include "ShkjTaskModel.h"

#include <shared/common/ServerMessage.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

using Column = ShkjTasks::Column;

// A time's digits as one number ("2026-01-02 03:04:05" is 20260102030405), so that times sort
// without comparing texts.
qint64 timeNumber(const QString &text)
{
    qint64 number = 0;
    for (const QChar c : text) {
        if (c.isDigit() && number < (std::numeric_limits<qint64>::max() - 9) / 10)
            number = number * 10 + c.digitValue();
    }
    return number;
}

// The file name a record's detail gives on its first line, after the full-width colon.
QString detailName(const QString &detail)
{
    const QStringList parts = detail.split(QStringLiteral("\r\n")).constFirst().split(QStringLiteral("："));
    return parts.size() > 1 ? parts.at(1) : QString();
}

} // namespace

ShkjTaskModel::ShkjTaskModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers{"", "状态", "原始文件", "备注信息", "号码总数", "实号总数", "提交时间",
                "耗时(秒)", "操作", "实时快检统计", "实时快检列表", "预检统计", "预检列表", "uqrycode"}
{
}

QString ShkjTaskModel::keyOf(const ShkjTasks::Task &task)
{
    // An upload's file id and a record's id may read alike.
    return (task.upload ? QLatin1Char('u') : QLatin1Char('r')) + task.values.constFirst();
}

ShkjTaskModel::Shown ShkjTaskModel::shown() const
{
    return {m_rows, isPlaceholder(), m_version, m_ticks};
}

ShkjTaskModel::Plan ShkjTaskModel::plan(const Shown &shown, QVector<ShkjTasks::Task> tasks)
{
    QVector<Row> rows(tasks.size());
    for (int i = 0; i < tasks.size(); ++i)
        rows[i].task = std::move(tasks[i]);
    tickAs(shown.rows, rows);
    Plan plan;
    plan.version = shown.version;
    plan.ticks = shown.ticks;
    plan.reset = shown.placeholder || shown.rows.isEmpty() || !planChanges(shown.rows, rows, &plan);
    if (plan.reset) {
        plan.rows = std::move(rows);
        plan.removed.clear();
        plan.changed.clear();
        plan.added.clear();
    }
    return plan;
}

bool ShkjTaskModel::planChanges(const QVector<Row> &shown, QVector<Row> &rows, Plan *plan)
{
    QSet<Key> fresh;
    fresh.reserve(rows.size());
    for (const Row &row : qAsConst(rows))
        fresh.insert(keyOf(row));
    // Two tasks of one key, in the list or among the rows: rows cannot be told apart by their key.
    if (fresh.size() != rows.size())
        return false;
    QHash<Key, int> shownRows;
    shownRows.reserve(shown.size());
    for (int row = 0; row < shown.size(); ++row)
        shownRows.insert(keyOf(shown.at(row)), row);
    if (shownRows.size() != shown.size())
        return false;
    // Each run of rows removed, each row changed and each row added costs the sort proxy and
    // the view a pass over all rows (a sorted view places each added row on its own, wherever
    // it sorts): past a few of them, the whole list is laid anew in one pass instead.
    int steps = 0;
    // The rows that stay, by their row once the others are removed.
    QVector<int> kept(shown.size(), -1);
    int keptRows = 0;
    for (int row = 0; row < shown.size(); ++row) {
        if (fresh.contains(keyOf(shown.at(row)))) {
            kept[row] = keptRows++;
            continue;
        }
        if (row == 0 || kept.at(row - 1) >= 0) {
            if (++steps > MostSteps)
                return false;
            plan->removed.append({row, row});
        }
        plan->removed.last().second = row;
    }
    // Removed last first: the rows of a run hold while the runs after it go.
    std::reverse(plan->removed.begin(), plan->removed.end());
    bool recordsShown = false;
    for (const Row &row : shown)
        recordsShown = recordsShown || !row.task.upload;
    // Each row's shown row, -1 for a new one; nothing is moved before the plan is known to hold.
    QVector<int> found(rows.size(), -1);
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        const auto shownRow = shownRows.constFind(keyOf(row));
        if (shownRow == shownRows.cend()) {
            // Uploads come before the records, which new rows at the end would not keep: a
            // queued file (a user's action, now and then) lays the list anew.
            if ((row.task.upload && recordsShown) || ++steps > MostSteps)
                return false;
            continue;
        }
        found[i] = shownRow.value();
        const ShkjTasks::Task &task = shown.at(shownRow.value()).task;
        if ((task.values != row.task.values || task.number != row.task.number) && ++steps > MostSteps)
            return false;
    }
    if (steps > MostSteps)
        return false;
    for (int i = 0; i < rows.size(); ++i) {
        Row &row = rows[i];
        if (found.at(i) < 0) {
            plan->added << std::move(row);
            continue;
        }
        const ShkjTasks::Task &task = shown.at(found.at(i)).task;
        if (task.values != row.task.values || task.number != row.task.number)
            plan->changed << qMakePair(kept.at(found.at(i)), std::move(row.task));
        else
            // The texts of a task left as it was go here, not where the plan is applied.
            row.task.values = QVector<QString>();
    }
    return true;
}

bool ShkjTaskModel::apply(Plan plan)
{
    if (plan.version != m_version)
        return false;
    nextVersion();
    if (plan.reset) {
        if (plan.ticks != m_ticks)
            tickAs(m_rows, plan.rows);
        beginResetModel();
        m_placeholder = PlaceholderRows();
        m_rows = std::move(plan.rows);
        endResetModel();
        return true;
    }
    for (const auto &run : qAsConst(plan.removed)) {
        beginRemoveRows(QModelIndex(), run.first, run.second);
        m_rows.erase(m_rows.begin() + run.first, m_rows.begin() + run.second + 1);
        endRemoveRows();
    }
    // A task keeps its row when its record changes (the sync stores it anew, last in the list);
    // new tasks come after the others, as in the list.
    for (auto &change : plan.changed) {
        m_rows[change.first].task = std::move(change.second);
        // Column 0 keeps its key and tick: a view sorted by it does not sort again.
        emit dataChanged(index(change.first, 1), index(change.first, columnCount() - 1));
    }
    if (!plan.added.isEmpty()) {
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + plan.added.size() - 1);
        m_rows << plan.added;
        endInsertRows();
    }
    return true;
}

void ShkjTaskModel::nextVersion()
{
    ++m_version;
}

void ShkjTaskModel::tickAs(const QVector<Row> &shown, QVector<Row> &rows)
{
    QSet<Key> ticked;
    for (const Row &row : shown) {
        if (row.ticked)
            ticked.insert(keyOf(row));
    }
    for (Row &row : rows)
        row.ticked = !ticked.isEmpty() && ticked.contains(keyOf(row));
}

void ShkjTaskModel::showPlaceholder(int rows, int row, int column, const QString &text)
{
    nextVersion();
    beginResetModel();
    m_rows.clear();
    m_rows.squeeze();
    m_placeholder = {rows, row, column, text, Qt::AlignRight | Qt::AlignVCenter};
    endResetModel();
}

void ShkjTaskModel::tickAll(bool ticked)
{
    if (m_rows.isEmpty())
        return;
    ++m_ticks;
    for (Row &row : m_rows)
        row.ticked = ticked;
    emit dataChanged(index(0, 0), index(m_rows.size() - 1, 0), {Qt::CheckStateRole});
}

void ShkjTaskModel::tickOnly(int only)
{
    if (only < 0 || only >= m_rows.size())
        return;
    ++m_ticks;
    for (int row = 0; row < m_rows.size(); ++row) {
        const bool ticked = row == only;
        if (m_rows.at(row).ticked == ticked)
            continue;
        m_rows[row].ticked = ticked;
        emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    }
}

QList<int> ShkjTaskModel::tickedRows() const
{
    QList<int> ticked;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).ticked)
            ticked << row;
    }
    return ticked;
}

QString ShkjTaskModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ShkjTasks::ColumnCount)
        return QString();
    return m_rows.at(row).task.values.at(column);
}

bool ShkjTaskModel::isUpload(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).task.upload;
}

double ShkjTaskModel::number(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).task.number : 0;
}

QString ShkjTaskModel::key(int row) const
{
    return row >= 0 && row < m_rows.size() ? keyOf(m_rows.at(row).task) : QString();
}

int ShkjTaskModel::rowOf(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    const bool upload = key.at(0) == QLatin1Char('u');
    const QStringRef id = key.midRef(1);
    for (int row = 0; row < m_rows.size(); ++row) {
        const ShkjTasks::Task &task = m_rows.at(row).task;
        if (task.upload == upload && task.values.constFirst() == id)
            return row;
    }
    return -1;
}

int ShkjTaskModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (isPlaceholder() ? m_placeholder.rows : m_rows.size());
}

int ShkjTaskModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant ShkjTaskModel::cell(const Row &row, int column, int role) const
{
    const ShkjTasks::Task &task = row.task;
    const QString &value = task.values.at(column);
    QVariant display = value;
    QString toolTip = value;
    Qt::Alignment alignment = Qt::AlignCenter;
    switch (column) {
    case Column::IdColumn:
        display = QString();
        toolTip.clear();
        break;
    case Column::StateColumn:
        // A widget shows the state; the rows sort by it.
        if (role == SortRole)
            return task.upload ? QVariant(value.toInt()) : QVariant(value);
        return QVariant();
    case Column::FileColumn:
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
        if (task.upload) {
            // An upload's file path and memo.
            toolTip = QStringLiteral("文件：%1\r\n备注：%2")
                          .arg(task.values.at(Column::QuickStatColumn), task.values.at(Column::MemoColumn));
        } else {
            display = detailName(value);
        }
        break;
    case Column::TotalColumn:
    case Column::RealColumn:
        if (task.upload) {
            if (role == SortRole)
                return value.toInt();
            break;
        }
        display = value.toInt();
        toolTip = column == Column::TotalColumn ? QStringLiteral("点击查看详情") : display.toString();
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
        break;
    case Column::TimeColumn:
        if (role == SortRole)
            return timeNumber(value);
        break;
    case Column::SecondsColumn:
        // An upload's progress is a widget.
        if (role == SortRole)
            return task.number;
        if (task.upload)
            return QVariant();
        display = qint64(task.number);
        toolTip = display.toString();
        break;
    default:
        break;
    }
    switch (role) {
    case Qt::DisplayRole:
    case SortRole:
        return display;
    case Qt::ToolTipRole:
        return ServerMessage::toolTip(toolTip);
    case Qt::TextAlignmentRole:
        return int(alignment);
    default:
        return QVariant();
    }
}

QVariant ShkjTaskModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    if (isPlaceholder())
        return m_placeholder.data(row, column, role);
    if (column >= ShkjTasks::ColumnCount)
        return QVariant();
    const Row &shownRow = m_rows.at(row);
    if (role == Qt::UserRole)
        return shownRow.task.values.at(column);
    if (role == Qt::CheckStateRole)
        return column == Column::IdColumn ? QVariant(shownRow.ticked ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role != Qt::DisplayRole && role != SortRole && role != Qt::ToolTipRole && role != Qt::TextAlignmentRole)
        return QVariant();
    return cell(shownRow, column, role);
}

bool ShkjTaskModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || isPlaceholder() || index.column() != Column::IdColumn || role != Qt::CheckStateRole)
        return false;
    ++m_ticks;
    m_rows[index.row()].ticked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ShkjTaskModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!isPlaceholder() && index.column() == Column::IdColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ShkjTaskModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
