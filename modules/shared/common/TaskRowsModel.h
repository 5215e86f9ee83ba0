#pragma once

#include "KeyIndex.h"
#include "ListReader.h"
#include "PlaceholderRows.h"
#include "TaskTableModel.h"
#include "TaskTexts.h"

#include <QStringList>
#include <QVector>

#include <algorithm>
#include <limits>
#include <utility>

// The rows of a task table: one row a task of a list, each its texts only (TaskTexts; marks,
// bars and buttons are widgets of the rows in view), ticked or not in column 0. A new list
// changes the rows it differs in, tasks matched by their key: a refresh costs what changed, and
// the view keeps the rows, their ticks and selection. The changes are planned on any thread
// against a copy of the rows (plan()) and applied on the model's (apply()). While no list shows,
// the rows are a placeholder (PlaceholderRows).
//
// A Task holds its texts (TaskTexts texts), its key() (hashed and compared; it may refer to the
// texts while the task stays where it is) and its group(): the tasks of a list come in the order
// of their groups (0 where all are alike), and new tasks come after the others, so a new task of
// a group before a row's that stays lays the list anew.
//
// A column sorts by its texts (TaskTableModel::SortBy::Text) where the view shows each row's
// text of the column as it is.
template<typename Task>
class TaskRowsModel : public TaskTableModel
{
public:
    struct Row
    {
        Task task;
        bool ticked = false;
    };
    // The rows shown, and the changes of the rows and of their ticks counted, that a plan is made
    // against; a copy shares the rows' texts.
    struct Shown
    {
        QVector<Row> rows;
        bool placeholder = true;
        quint64 version = 0;
        quint64 ticks = 0;
    };
    // How the rows change to show a list.
    struct Plan
    {
        quint64 version = 0;
        quint64 ticks = 0;
        // Every row made anew (rows); else the runs of rows removed (last first), the rows
        // changed (their rows once those are removed) and the rows added after the others.
        bool reset = true;
        QVector<Row> rows;
        QVector<QPair<int, int>> removed;
        QVector<QPair<int, Task>> changed;
        QVector<Row> added;
    };

    Shown shown() const { return {m_rows, isPlaceholder() || m_rows.isEmpty(), m_version, m_ticks}; }
    // Counts the lists shown: rows of an earlier version are gone or other.
    quint64 version() const { return m_version; }
    // The plan to show tasks where shown was; the texts of the tasks left as they were go with
    // it, wherever it is made. Touches nothing but its arguments. A plan stopped on a reader's
    // thread (ListReader::stopAsked) is empty: its read's done never runs.
    static Plan plan(const Shown &shown, QVector<Task> tasks);
    // Changes the rows as plan says; false, changing nothing, when they changed since it was made.
    // A tick made since keeps to its task: the user's ticks of the rows shown win over the plan's.
    bool apply(Plan plan);
    void showPlaceholder(const PlaceholderRows &placeholder);
    bool isPlaceholder() const { return m_placeholder.shows(); }

    void tickAll(bool ticked);
    // Ticks row and clears the tick of every other row.
    void tickOnly(int row);
    QList<int> tickedRows() const;
    // Whether every row is ticked; false on a placeholder.
    bool allTicked() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A placeholder's rows sort by their sort role.
    SortBy sortBy(int column) const final { return isPlaceholder() ? SortBy::Role : columnSort(column); }
    QStringRef sortText(int row, int column) const final { return task(row).texts.text(column); }

protected:
    TaskRowsModel(const QStringList &headers, QObject *parent)
        : TaskTableModel(parent)
        , m_headers(headers)
    {
    }

    // The task of a row; the row must hold one.
    const Task &task(int row) const { return m_rows.at(row).task; }
    bool holdsTask(int row) const { return row >= 0 && row < m_rows.size(); }
    // A task's cell for any role but its tick's.
    virtual QVariant cell(const Task &task, int column, int role) const = 0;
    // How the tasks sort by column.
    virtual SortBy columnSort(int column) const = 0;

private:
    using Key = decltype(std::declval<const Task &>().key());
    using Index = KeyIndex<Row, Key>;
    static Key rowKey(const Row &row) { return row.task.key(); }
    static bool isTicked(const Row &row) { return row.ticked; }

    // Each run of rows removed, each row changed and each row added costs the sort proxy and
    // the view a pass over all rows (a sorted view places each added row on its own, wherever
    // it sorts): past this many, the whole list is laid anew in one pass instead.
    static constexpr int MostSteps = 32;

    // Plans the rows in place; false when two tasks or two rows share a key, when a new task
    // comes before a row that stays, when more than MostSteps runs of rows go, rows change or
    // rows come, or when the rows that stay would keep much more than their texts alive.
    static bool planChanges(const QVector<Row> &shown, QVector<Row> &rows, Plan *plan);
    // Ticks stay with their tasks: rows ticks as shown ticks the rows of the same keys.
    static void tickAs(const QVector<Row> &shown, QVector<Row> &rows);

    QStringList m_headers;
    QVector<Row> m_rows;
    PlaceholderRows m_placeholder;
    // Count the changes of the rows, and apart from them the ticks: a tick leaves a plan good.
    quint64 m_version = 0;
    quint64 m_ticks = 0;
};

template<typename Task>
typename TaskRowsModel<Task>::Plan TaskRowsModel<Task>::plan(const Shown &shown, QVector<Task> tasks)
{
    QVector<Row> rows(tasks.size());
    for (int i = 0; i < tasks.size(); ++i)
        rows[i].task = std::move(tasks[i]);
    tasks = QVector<Task>();
    tickAs(shown.rows, rows);
    Plan plan;
    plan.version = shown.version;
    plan.ticks = shown.ticks;
    plan.reset = shown.placeholder || !planChanges(shown.rows, rows, &plan);
    if (ListReader::stopAsked())
        return {};
    if (plan.reset) {
        plan.rows = std::move(rows);
        plan.removed.clear();
        plan.changed.clear();
        plan.added.clear();
    }
    return plan;
}

template<typename Task>
bool TaskRowsModel<Task>::planChanges(const QVector<Row> &shown, QVector<Row> &rows, Plan *plan)
{
    // The keys refer to the tasks, which stay where they are while the indexes are used.
    const Index fresh(rows, rowKey);
    const Index shownRows(shown, rowKey);
    // Two tasks of one key, in the list or among the rows: rows cannot be told apart by their key.
    if (ListReader::stopAsked() || fresh.repeats() || shownRows.repeats())
        return false;
    int steps = 0;
    // The rows that stay, by their row once the others are removed; their texts, and the last
    // group among them.
    QVector<int> kept(shown.size(), -1);
    QVector<const TaskTexts *> keptTexts;
    int keptGroup = std::numeric_limits<int>::min();
    for (int row = 0; row < shown.size(); ++row) {
        if (ListReader::stopAsked(row))
            return false;
        const Task &task = shown.at(row).task;
        if (fresh.find(task.key()) >= 0) {
            kept[row] = keptTexts.size();
            keptTexts << &task.texts;
            keptGroup = std::max(keptGroup, task.group());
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
    // Each row's shown row, -1 for a new one; nothing is moved before the plan is known to hold.
    QVector<int> found(rows.size(), -1);
    for (int i = 0; i < rows.size(); ++i) {
        if (ListReader::stopAsked(i))
            return false;
        const Task &task = rows.at(i).task;
        const int shownRow = shownRows.find(task.key());
        if (shownRow < 0) {
            if (task.group() < keptGroup || ++steps > MostSteps)
                return false;
            continue;
        }
        found[i] = shownRow;
        if (shown.at(shownRow).task.texts != task.texts && ++steps > MostSteps)
            return false;
    }
    // The rows that stay keep the strings of the lists they came from: once those hold much
    // more than their texts, the list is laid anew in a string of its own.
    if (TaskTexts::holdMuchMore(keptTexts))
        return false;
    for (int i = 0; i < rows.size(); ++i) {
        Row &row = rows[i];
        if (found.at(i) < 0)
            plan->added << std::move(row);
        else if (shown.at(found.at(i)).task.texts != row.task.texts)
            plan->changed << qMakePair(kept.at(found.at(i)), std::move(row.task));
    }
    // The tasks that come keep only their own texts of the list; the others go with the plan.
    QVector<TaskTexts *> coming;
    for (Row &row : plan->added)
        coming << &row.task.texts;
    for (auto &change : plan->changed)
        coming << &change.second.texts;
    TaskTexts::repack(coming);
    return true;
}

template<typename Task>
void TaskRowsModel<Task>::tickAs(const QVector<Row> &shown, QVector<Row> &rows)
{
    if (std::none_of(shown.cbegin(), shown.cend(), isTicked))
        return;
    const Index ticked(shown, rowKey, isTicked);
    for (int i = 0; i < rows.size() && !ListReader::stopAsked(i); ++i)
        rows[i].ticked = ticked.find(rows.at(i).task.key()) >= 0;
}

template<typename Task>
bool TaskRowsModel<Task>::apply(Plan plan)
{
    if (plan.version != m_version)
        return false;
    // A list that changes no row is shown too: a read begun before it is of an earlier one.
    ++m_version;
    if (plan.reset) {
        if (plan.ticks != m_ticks)
            tickAs(m_rows, plan.rows);
        beginResetModel();
        m_placeholder = PlaceholderRows();
        // A heavy user's rows take longer to free than the window should wait.
        ListReader::releaseAside(std::exchange(m_rows, std::move(plan.rows)));
        endResetModel();
        return true;
    }
    for (const auto &run : qAsConst(plan.removed)) {
        beginRemoveRows(QModelIndex(), run.first, run.second);
        m_rows.erase(m_rows.begin() + run.first, m_rows.begin() + run.second + 1);
        endRemoveRows();
    }
    // A task keeps its row and its tick when its record changes (the sync stores it anew, last
    // in the list); new tasks come after the others, as in the list.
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

template<typename Task>
void TaskRowsModel<Task>::showPlaceholder(const PlaceholderRows &placeholder)
{
    ++m_version;
    beginResetModel();
    ListReader::releaseAside(std::exchange(m_rows, QVector<Row>()));
    m_placeholder = placeholder;
    endResetModel();
}

template<typename Task>
void TaskRowsModel<Task>::tickAll(bool ticked)
{
    if (m_rows.isEmpty())
        return;
    ++m_ticks;
    for (Row &row : m_rows)
        row.ticked = ticked;
    emit dataChanged(index(0, 0), index(m_rows.size() - 1, 0), {Qt::CheckStateRole});
}

template<typename Task>
void TaskRowsModel<Task>::tickOnly(int only)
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

template<typename Task>
QList<int> TaskRowsModel<Task>::tickedRows() const
{
    QList<int> ticked;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).ticked)
            ticked << row;
    }
    return ticked;
}

template<typename Task>
bool TaskRowsModel<Task>::allTicked() const
{
    return !isPlaceholder()
           && std::all_of(m_rows.cbegin(), m_rows.cend(), [](const Row &row) { return row.ticked; });
}

template<typename Task>
int TaskRowsModel<Task>::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (isPlaceholder() ? m_placeholder.rows : m_rows.size());
}

template<typename Task>
int TaskRowsModel<Task>::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

template<typename Task>
QVariant TaskRowsModel<Task>::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (isPlaceholder())
        return m_placeholder.data(index.row(), index.column(), role);
    const Row &row = m_rows.at(index.row());
    if (role == Qt::CheckStateRole)
        return index.column() == 0 ? QVariant(row.ticked ? Qt::Checked : Qt::Unchecked) : QVariant();
    return cell(row.task, index.column(), role);
}

template<typename Task>
bool TaskRowsModel<Task>::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || isPlaceholder() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    ++m_ticks;
    m_rows[index.row()].ticked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

template<typename Task>
Qt::ItemFlags TaskRowsModel<Task>::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!isPlaceholder() && index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

template<typename Task>
QVariant TaskRowsModel<Task>::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
