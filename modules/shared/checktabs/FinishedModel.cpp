#include "FinishedModel.h"

#include <database/RowMapReader.h>
#include <shared/common/ServerMessage.h>

#include <QHash>
#include <QSet>

#include <limits>

namespace checktabs {

namespace {

// A time's digits as one number ("2026-01-02 03:04:05" is 20260102030405), so that times sort
// without comparing texts.
qint64 timeNumber(const QStringRef &text)
{
    qint64 number = 0;
    for (const QChar c : text) {
        if (c.isDigit() && number < (std::numeric_limits<qint64>::max() - 9) / 10)
            number = number * 10 + c.digitValue();
    }
    return number;
}

} // namespace

int FinishedModel::Task::end(int column) const
{
    return column < 0 ? 0
                      : int(texts.at(start + 1 + 2 * column).unicode())
                            | int(texts.at(start + 2 + 2 * column).unicode()) << 16;
}

QStringRef FinishedModel::Task::block() const
{
    if (texts.isEmpty())
        return QStringRef();
    const int count = texts.at(start).unicode();
    return texts.midRef(start, 1 + 2 * count + end(count - 1));
}

QStringRef FinishedModel::Task::text(int column) const
{
    const int count = texts.isEmpty() ? 0 : texts.at(start).unicode();
    if (column < 0 || column >= count)
        return QStringRef();
    const int first = end(column - 1);
    return texts.midRef(start + 1 + 2 * count + first, end(column) - first);
}

bool FinishedModel::Task::sameTexts(const Task &other) const
{
    return block() == other.block();
}

FinishedModel::FinishedModel(const Columns &columns, Adjust adjust, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(columns)
    , m_adjust(std::move(adjust))
{
    for (int column = 0; column < m_columns.keys.size(); ++column) {
        const QString &key = m_columns.keys.at(column);
        if (column == 0)
            m_kinds << Kind::Key;
        else if (m_columns.markKeys.contains(key))
            m_kinds << Kind::Mark;
        else if (m_columns.integerKeys.contains(key))
            m_kinds << Kind::Integer;
        else if (m_columns.realKeys.contains(key))
            m_kinds << Kind::Real;
        else if (m_columns.timeKeys.contains(key))
            m_kinds << Kind::Time;
        else
            m_kinds << Kind::Text;
    }
}

QVector<FinishedModel::Task> FinishedModel::read(const QStringList &keys, const QMultiMap<QString, QString> &list)
{
    const RowMapReader reader(list);
    QVector<Task> tasks(reader.rowCount());
    int length = 0;
    for (int i = 0; i < tasks.size(); ++i) {
        for (const QString &key : keys)
            length += 1 + 2 + reader.value(key, i).size();
    }
    QString texts;
    texts.reserve(length);
    for (int i = 0; i < tasks.size(); ++i) {
        tasks[i].start = texts.size();
        texts += QChar(ushort(keys.size()));
        int end = 0;
        for (const QString &key : keys) {
            end += reader.value(key, i).size();
            texts += QChar(ushort(end & 0xffff));
            texts += QChar(ushort(end >> 16));
        }
        for (const QString &key : keys)
            texts += reader.value(key, i);
    }
    for (Task &task : tasks)
        task.texts = texts;
    return tasks;
}

QVector<FinishedModel::Task> FinishedModel::repacked(QVector<Task> tasks)
{
    int length = 0;
    for (const Task &task : qAsConst(tasks))
        length += task.block().size();
    QString texts;
    texts.reserve(length);
    for (Task &task : tasks) {
        const int start = texts.size();
        texts += task.block();
        task.start = start;
    }
    for (Task &task : tasks)
        task.texts = texts;
    return tasks;
}

FinishedModel::Rows FinishedModel::rows() const
{
    return {isPlaceholder() || m_tasks.isEmpty(), m_columns.keys, m_tasks};
}

FinishedModel::Changes FinishedModel::plan(const Rows &shown, const QMultiMap<QString, QString> &list)
{
    Changes changes;
    QVector<Task> tasks = read(shown.keys, list);
    if (shown.placeholder || !update(shown.tasks, tasks, &changes)) {
        changes.reset = true;
        changes.tasks = std::move(tasks);
    }
    return changes;
}

void FinishedModel::apply(Changes changes)
{
    // A list that changes no row is shown too: a read begun before it is of an earlier one.
    ++m_version;
    if (changes.reset) {
        // Ticks stay with their tasks.
        QSet<QString> ticked;
        for (const Task &task : qAsConst(m_tasks)) {
            if (task.ticked)
                ticked.insert(task.text(0).toString());
        }
        for (Task &task : changes.tasks)
            task.ticked = !ticked.isEmpty() && ticked.contains(task.text(0).toString());
        reset(std::move(changes.tasks));
        return;
    }
    for (const auto &run : qAsConst(changes.removed)) {
        beginRemoveRows(QModelIndex(), run.first, run.second);
        m_tasks.erase(m_tasks.begin() + run.first, m_tasks.begin() + run.second + 1);
        endRemoveRows();
    }
    for (auto &change : changes.changed) {
        Task &task = m_tasks[change.first];
        task.texts = change.second.texts;
        task.start = change.second.start;
        // Column 0 keeps its key and tick: a view sorted by it does not sort again.
        emit dataChanged(index(change.first, 1), index(change.first, columnCount() - 1));
    }
    if (!changes.tasks.isEmpty()) {
        beginInsertRows(QModelIndex(), m_tasks.size(), m_tasks.size() + changes.tasks.size() - 1);
        m_tasks << changes.tasks;
        endInsertRows();
    }
}

void FinishedModel::reset(QVector<Task> tasks)
{
    beginResetModel();
    m_placeholder = PlaceholderRows();
    m_tasks = std::move(tasks);
    endResetModel();
}

bool FinishedModel::update(const QVector<Task> &shown, const QVector<Task> &tasks, Changes *changes)
{
    // The keys refer to the tasks' texts, which stay where they are meanwhile.
    QSet<QStringRef> fresh;
    fresh.reserve(tasks.size());
    for (const Task &task : tasks)
        fresh.insert(task.text(0));
    // Two tasks of one key, in the list or among the rows: rows cannot be told apart by their key.
    if (fresh.size() != tasks.size())
        return false;
    QHash<QStringRef, int> shownRows;
    shownRows.reserve(shown.size());
    for (int row = 0; row < shown.size(); ++row)
        shownRows.insert(shown.at(row).text(0), row);
    if (shownRows.size() != shown.size())
        return false;
    // Each run of rows removed, each row changed and each task added (a sorted view places
    // each where it sorts) costs the sort proxy and the view a pass over all rows: past a few
    // of them, the whole list is laid anew in one pass instead.
    int steps = 0;
    for (int row = 0; row < shown.size() && steps <= MostSteps; ++row) {
        if (!fresh.contains(shown.at(row).text(0)) && (row == 0 || fresh.contains(shown.at(row - 1).text(0))))
            ++steps;
    }
    for (int i = 0; i < tasks.size() && steps <= MostSteps; ++i) {
        const auto row = shownRows.constFind(tasks.at(i).text(0));
        if (row == shownRows.cend() || !shown.at(row.value()).sameTexts(tasks.at(i)))
            ++steps;
    }
    if (steps > MostSteps)
        return false;
    // The rows that stay keep the strings of the lists they came from: once those hold more
    // than twice their texts (a filter that leaves a few of many), the list is laid anew in a
    // string of its own.
    qint64 used = 0;
    QHash<const QChar *, qint64> held;
    for (const Task &task : shown) {
        if (!fresh.contains(task.text(0)))
            continue;
        used += task.block().size();
        held.insert(task.texts.constData(), task.texts.size());
    }
    qint64 holding = 0;
    for (const qint64 size : qAsConst(held))
        holding += size;
    if (holding > 2 * used + 4096)
        return false;
    // The row each row kept comes to once the runs before it go; -1 for a row that goes.
    QVector<int> kept(shown.size(), -1);
    int gone = 0;
    for (int row = 0; row < shown.size(); ++row) {
        if (fresh.contains(shown.at(row).text(0))) {
            kept[row] = row - gone;
            continue;
        }
        ++gone;
    }
    for (int row = shown.size() - 1; row >= 0; --row) {
        if (kept.at(row) >= 0)
            continue;
        const int last = row;
        while (row > 0 && kept.at(row - 1) < 0)
            --row;
        changes->removed << qMakePair(row, last);
    }
    // A task keeps its row when its record changes (the sync stores it anew, last in the list);
    // new tasks come after the others, as in the list.
    QVector<Task> changed;
    QVector<int> changedRows;
    for (const Task &task : tasks) {
        const auto row = shownRows.constFind(task.text(0));
        if (row == shownRows.cend()) {
            changes->tasks << task;
        } else if (!shown.at(row.value()).sameTexts(task)) {
            changed << task;
            changedRows << kept.at(row.value());
        }
    }
    changes->tasks = repacked(changes->tasks);
    changed = repacked(changed);
    for (int i = 0; i < changed.size(); ++i)
        changes->changed << qMakePair(changedRows.at(i), changed.at(i));
    return true;
}

void FinishedModel::showPlaceholder(int rows, int row, int column, const QString &text)
{
    beginResetModel();
    ++m_version;
    m_tasks.clear();
    m_tasks.squeeze();
    m_placeholder = {rows, row, column, text, Qt::AlignLeft | Qt::AlignVCenter};
    endResetModel();
}

void FinishedModel::tickAll(bool ticked)
{
    if (m_tasks.isEmpty())
        return;
    for (Task &task : m_tasks)
        task.ticked = ticked;
    emit dataChanged(index(0, 0), index(m_tasks.size() - 1, 0), {Qt::CheckStateRole});
}

QString FinishedModel::key(int row) const
{
    return row >= 0 && row < m_tasks.size() ? m_tasks.at(row).text(0).toString() : QString();
}

QString FinishedModel::value(int row, const QString &key) const
{
    const int column = m_columns.keys.indexOf(key);
    if (row < 0 || row >= m_tasks.size() || column < 0)
        return QString();
    return m_tasks.at(row).text(column).toString();
}

int FinishedModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (isPlaceholder() ? m_placeholder.rows : m_tasks.size());
}

int FinishedModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.headers.size();
}

QVariant FinishedModel::shown(const QString &value, int column, QVariant *toolTip, Qt::Alignment *alignment) const
{
    QVariant display;
    switch (m_kinds.at(column)) {
    case Kind::Integer:
        display = value.toInt(); // 0 when the text is no decimal integer
        break;
    case Kind::Real:
        display = value.toDouble();
        break;
    default:
        display = value;
    }
    *toolTip = ServerMessage::toolTip(display.toString());
    *alignment = Qt::AlignCenter;
    if (m_adjust)
        m_adjust(m_columns.keys.at(column), value, &display, alignment);
    return display;
}

QVariant FinishedModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    if (isPlaceholder())
        return m_placeholder.data(row, column, role);
    if (column >= m_kinds.size())
        return QVariant();
    const Task &task = m_tasks.at(row);
    const QStringRef value = task.text(column);
    const Kind kind = m_kinds.at(column);
    if (role == Qt::UserRole)
        return value.toString();
    if (kind == Kind::Mark)
        return QVariant();
    if (kind == Kind::Key) {
        switch (role) {
        case Qt::CheckStateRole:
            return task.ticked ? Qt::Checked : Qt::Unchecked;
        case Qt::DisplayRole:
        case SortRole:
            return QString();
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return QVariant();
        }
    }
    if (role == SortRole && kind == Kind::Time)
        return timeNumber(value);
    if (role != Qt::DisplayRole && role != SortRole && role != Qt::ToolTipRole && role != Qt::TextAlignmentRole)
        return QVariant();
    QVariant toolTip;
    Qt::Alignment alignment;
    const QVariant display = shown(value.toString(), column, &toolTip, &alignment);
    if (role == Qt::ToolTipRole)
        return toolTip;
    if (role == Qt::TextAlignmentRole)
        return int(alignment);
    return display;
}

bool FinishedModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || isPlaceholder() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    m_tasks[index.row()].ticked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags FinishedModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!isPlaceholder() && index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant FinishedModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_columns.headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace checktabs
