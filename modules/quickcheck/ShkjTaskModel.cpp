/*
 * Turns ShkjTasks rows into table cells for TaskRowsModel, with uploads and records sharing
 * fourteen columns. Some columns are shown as text and others as numbers, and the state, seconds
 * and upload-progress cells yield nothing visible because widgets draw them. Lookups pair each
 * row's kind with its id, so an upload and a record with the same id stay apart.
 */
#include "ShkjTaskModel.h"

#include <shared/common/ServerMessage.h>

namespace {

using Column = ShkjTasks::Column;

// The file name a record's detail gives on its first line, after the full-width colon.
QString detailName(const QString &detail)
{
    // For example, a first line "name：a.txt" gives "a.txt". A detail without the full-width colon
    // gives "".
    const QStringList parts = detail.split(QStringLiteral("\r\n")).constFirst().split(QStringLiteral("："));
    return parts.size() > 1 ? parts.at(1) : QString();
}

// An upload's key starts with "u", a record's with "r": an upload's file id and a record's id
// may read alike.
QString keyOf(const ShkjTasks::Task &task)
{
    // For example, an upload with file id "12" gives "u12" and a record with id "12" gives "r12".
    // rowOf splits these keys back apart.
    return (task.upload ? QLatin1Char('u') : QLatin1Char('r')) + task.texts.text(Column::IdColumn);
}

} // namespace

// One header per Column value, fourteen in all. The id column's header is empty and cell() leaves
// its text blank.
ShkjTaskModel::ShkjTaskModel(QObject *parent)
    : TaskRowsModel({"", "状态", "原始文件", "备注信息", "号码总数", "实号总数", "提交时间", "耗时(秒)", "操作",
                     "实时快检统计", "实时快检列表", "预检统计", "预检列表", "uqrycode"},
                    parent)
{
}

QString ShkjTaskModel::value(int row, int column) const
{
    return holdsTask(row) ? task(row).texts.text(column).toString() : QString();
}

bool ShkjTaskModel::isUpload(int row) const
{
    return holdsTask(row) && task(row).upload;
}

double ShkjTaskModel::number(int row) const
{
    return holdsTask(row) ? task(row).number : 0;
}

QString ShkjTaskModel::key(int row) const
{
    return holdsTask(row) ? keyOf(task(row)) : QString();
}

int ShkjTaskModel::rowOf(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    // "u12" becomes {"12", true}, and any first letter other than 'u' is taken as a record. The id
    // refers into key, which lives through the scan.
    const ShkjTasks::Key wanted{key.midRef(1), key.at(0) == QLatin1Char('u')};
    // The scan runs from row 0 and stops at the first row that holds no task.
    for (int row = 0; holdsTask(row); ++row) {
        if (task(row).key() == wanted)
            return row;
    }
    return -1;
}

int ShkjTaskModel::rowOfId(const QString &id) const
{
    // An empty id matches nothing. Otherwise the first row wins, so an upload row comes before a
    // record row with the same id.
    for (int row = 0; !id.isEmpty() && holdsTask(row); ++row) {
        if (task(row).texts.text(Column::IdColumn) == id)
            return row;
    }
    return -1;
}

QVariant ShkjTaskModel::cell(const ShkjTasks::Task &task, int column, int role) const
{
    if (column >= ShkjTasks::ColumnCount)
        return QVariant();
    // Qt::UserRole gives each column's raw text, including the cells that other roles leave blank.
    if (role == Qt::UserRole)
        return task.texts.text(column).toString();
    // Only these four roles are built below. A case that returns early skips the final switch.
    if (role != Qt::DisplayRole && role != SortRole && role != Qt::ToolTipRole && role != Qt::TextAlignmentRole)
        return QVariant();
    const QString value = task.texts.text(column).toString();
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
                          .arg(task.texts.text(Column::QuickStatColumn).toString(),
                               task.texts.text(Column::MemoColumn).toString());
        } else {
            display = detailName(value);
        }
        break;
    case Column::TotalColumn:
    case Column::RealColumn:
        // An upload's counts are shown as the stored text but sort as integers. A record's counts
        // are shown as integers.
        if (task.upload) {
            if (role == SortRole)
                return value.toInt();
            break;
        }
        display = value.toInt();
        // A record's total cell invites a click for details, and its real-number cell repeats the
        // count.
        toolTip = column == Column::TotalColumn ? QStringLiteral("点击查看详情") : display.toString();
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
        break;
    case Column::SecondsColumn:
        // An upload's progress is a widget.
        if (role == SortRole)
            return task.number;
        if (task.upload)
            return QVariant();
        // A record's seconds are shown whole, for example 12.0 shows as 12, and sort by the same
        // number.
        display = qint64(task.number);
        toolTip = display.toString();
        break;
    default:
        break;
    }
    // Sorting uses the display value, so the file column sorts by the shown name: the upload's
    // file name or the name taken from the record's detail.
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

// The Nothing, Text and Role choices are read by TaskRowsModel. The Role columns are state, file,
// total, real and seconds, which sort by cell()'s SortRole value.
ShkjTaskModel::SortBy ShkjTaskModel::columnSort(int column) const
{
    switch (column) {
    case Column::IdColumn:
        return SortBy::Nothing;
    // The columns cell() shows as their texts are, for uploads and records alike.
    case Column::MemoColumn:
    case Column::TimeColumn:
    case Column::ViewColumn:
    case Column::QuickStatColumn:
    case Column::QuickListColumn:
    case Column::ForecastStatColumn:
    case Column::ForecastListColumn:
    case Column::QueryCodeColumn:
        return SortBy::Text;
    default:
        return SortBy::Role;
    }
}
