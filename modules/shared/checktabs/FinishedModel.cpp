/*
 * Turns a finished-task row map into the rows of a TaskRowsModel and answers each cell by a kind
 * fixed per column in the constructor. plan() packs each task's texts on any thread and releases
 * the reader aside. cell() serves the raw text under Qt::UserRole and, by kind, the display, sort,
 * tooltip and alignment values through display(), which hands Adjusted columns to the tab's
 * callback last.
 */
#include "FinishedModel.h"

#include <database/RowMapReader.h>
#include <shared/common/ServerMessage.h>

namespace checktabs {

FinishedModel::FinishedModel(const Columns &columns, Adjust adjust, QObject *parent)
    : TaskRowsModel(columns.headers, parent)
    , m_columns(columns)
    , m_adjust(std::move(adjust))
{
    // Column 0 is always Key whatever its name. A later column takes the first list that names its
    // key, in the order mark, integer, real, adjusted, so a key in two lists gets the earlier
    // kind.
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
        else if (m_columns.adjustedKeys.contains(key))
            m_kinds << Kind::Adjusted;
        else
            m_kinds << Kind::Text;
    }
}

FinishedModel::Plan FinishedModel::plan(const Shown &shown, const QStringList &keys,
                                        const QMultiMap<QString, QString> &list)
{
    RowMapReader reader(list);
    Plan plan;
    // When gather() fails, the plan stays default-constructed, but the reader is still released
    // below.
    if (TaskTexts::gather(reader, keys)) {
        const QVector<TaskTexts> texts = TaskTexts::pack(reader.rowCount(), keys.size(), [&](int task, int column) {
            return reader.value(keys.at(column), task);
        });
        QVector<FinishedTask> tasks(texts.size());
        for (int i = 0; i < texts.size(); ++i)
            tasks[i].texts = texts.at(i);
        plan = TaskRowsModel::plan(shown, std::move(tasks));
    }
    // The values gathered, a text each, are freed aside (ListReader::releaseAside).
    ListReader::releaseAside(std::move(reader));
    return plan;
}

QString FinishedModel::key(int row) const
{
    return holdsTask(row) ? task(row).key().toString() : QString();
}

QString FinishedModel::value(int row, const QString &key) const
{
    const int column = m_columns.keys.indexOf(key);
    return holdsTask(row) && column >= 0 ? task(row).texts.text(column).toString() : QString();
}

QVariant FinishedModel::display(const QString &value, int column, QVariant *toolTip, Qt::Alignment *alignment) const
{
    QVariant shown;
    switch (m_kinds.at(column)) {
    case Kind::Integer:
        shown = value.toInt(); // 0 when the text is no decimal integer
        break;
    case Kind::Real:
        shown = value.toDouble();
        break;
    default:
        shown = value;
    }
    // A sort asks for every row's value n log n times: it makes no tooltip.
    if (toolTip)
        *toolTip = ServerMessage::toolTip(shown.toString());
    *alignment = Qt::AlignCenter;
    // The callback runs after the defaults are set, so it may replace the shown value and the
    // centered alignment. The tooltip was already made from the unadjusted value.
    if (m_adjust && m_kinds.at(column) == Kind::Adjusted)
        m_adjust(m_columns.keys.at(column), value, &shown, alignment);
    return shown;
}

FinishedModel::SortBy FinishedModel::columnSort(int column) const
{
    // A column past the known kinds counts as Mark and sorts by role.
    switch (m_kinds.value(column, Kind::Mark)) {
    case Kind::Key:
        return SortBy::Nothing;
    case Kind::Text:
        return SortBy::Text;
    default:
        return SortBy::Role;
    }
}

QVariant FinishedModel::cell(const FinishedTask &task, int column, int role) const
{
    // Columns past the keys, such as the buttons column, hold no data.
    if (column >= m_kinds.size())
        return QVariant();
    const QStringRef value = task.texts.text(column);
    const Kind kind = m_kinds.at(column);
    // UserRole gives the raw text for every kind; FinishedTab reads ids and flags back through it.
    if (role == Qt::UserRole)
        return value.toString();
    if (kind == Kind::Mark)
        return QVariant();
    if (kind == Kind::Key) {
        switch (role) {
        case Qt::DisplayRole:
        case SortRole:
            // The key column shows and sorts as empty, leaving its cell to the tick.
            return QString();
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return QVariant();
        }
    }
    if (role != Qt::DisplayRole && role != SortRole && role != Qt::ToolTipRole && role != Qt::TextAlignmentRole)
        return QVariant();
    QVariant toolTip;
    Qt::Alignment alignment;
    // Only a tooltip request pays for building the tooltip.
    const QVariant shown = display(value.toString(), column, role == Qt::ToolTipRole ? &toolTip : nullptr, &alignment);
    if (role == Qt::ToolTipRole)
        return toolTip;
    if (role == Qt::TextAlignmentRole)
        return int(alignment);
    return shown;
}

} // namespace checktabs
