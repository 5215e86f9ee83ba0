/*
 * Configures the dealing-tasks table with six columns and fills its rows: dealingTasks() reads the
 * user's records of status "0", and setRowCells() turns each record into cells. The status column
 * gets an icon label built only when the row comes into view. The other columns get items whose
 * display value is derived per key, while the raw record value stays under Qt::UserRole.
 */
#include "FormShkjDealing.h"
#include "ui_FormShkjDealing.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <shared/common/ServerMessage.h>

#include <QDateTime>
#include <QLabel>
#include <QTableWidget>

namespace {

// Both timestamps must match this format for the seconds column; if either does not, the column
// shows 0.
const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss";

} // namespace

FormShkjDealing::FormShkjDealing(QWidget *parent)
    : DealingTab(parent)
    , ui(new Ui::FormShkjDealing)
{
    ui->setupUi(this);
    Settings settings;
    // Keys, headers and widths go column by column: key i fills the column titled by header i,
    // which is width i pixels wide.
    settings.keys = QStringList{QStringLiteral("dealstatus"), QStringLiteral("uqrycode"), QStringLiteral("inserttime"),
                                QStringLiteral("hmzs"), QStringLiteral("finishtime"), QStringLiteral("detail")};
    settings.headers = QStringList{QStringLiteral("状态"), QStringLiteral("查询码"), QStringLiteral("提交时间"),
                                   QStringLiteral("号码总数"), QStringLiteral("累计耗时（秒）"), QStringLiteral("原始文件")};
    settings.widths = {30, 135, 130, 110, 100, 169};
    settings.signOnKey = true;
    settings.noDataText = QStringLiteral("   暂无信息");
    settings.placeholderRows = 4;
    settings.placeholderRow = 1;
    settings.placeholderColumn = 3;
    settings.sorting = {true};
    settings.keepSelection = false;
    bind(ui->tableWidget, settings);
}

FormShkjDealing::~FormShkjDealing()
{
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormShkjDealing Destroyed."));
}

QMultiMap<QString, QString> FormShkjDealing::dealingTasks(const QString &userCode)
{
    return KOVDataBase::getShkjCheckInfos(userCode, QStringLiteral("0"));
}

void FormShkjDealing::setRowCells(QTableWidget *table, int row, const QMap<QString, QString> &record)
{
    for (int column = 0; column < keys().size(); ++column) {
        const QString &key = keys().at(column);
        const QString value = record.value(key);
        if (key == QLatin1String("dealstatus")) {
            // The lambda builds the label only when the row comes into view, and the label keeps
            // the raw status in its "value" property.
            setCellWidgetInView(row, column, [value] {
                auto *label = new QLabel;
                label->setAlignment(Qt::AlignCenter);
                label->setPixmap(QPixmap(QStringLiteral(":/task_play.png")));
                label->setProperty("value", value);
                label->setToolTip(ServerMessage::toolTip(value));
                return label;
            });
            continue;
        }
        // The display value is set once: an item takes a new value equal to the old one after
        // conversion ("1000" and 1000) as no change, so the column would sort as text.
        QVariant display = value;
        Qt::Alignment alignment = Qt::AlignCenter;
        if (key == QLatin1String("detail")) {
            // Only the first line counts, and of it the text between the first and any second
            // full-width colon: "文件：a.txt\r\n..." shows "a.txt", and a line without that colon
            // shows nothing.
            const QStringList lines = value.split(QStringLiteral("\r\n"));
            const QStringList parts = lines.first().split(QStringLiteral("："));
            display = parts.size() >= 2 ? parts.at(1) : QString();
            alignment = Qt::AlignLeft | Qt::AlignVCenter;
        } else if (key == QLatin1String("hmzs")) {
            // An int sorts numerically, so 1000 comes after 200, where text sorting would put it
            // before.
            display = value.toInt();
        } else if (key == QLatin1String("finishtime")) {
            const QDateTime start = QDateTime::fromString(record.value(QStringLiteral("inserttime")),
                                                          QLatin1String(kTimeFormat));
            const QDateTime end = QDateTime::fromString(value, QLatin1String(kTimeFormat));
            // Gives whole seconds from inserttime to finishtime: 10:00:00 to 10:01:30 gives 90,
            // and a time that cannot be parsed gives 0.
            display = start.isValid() && end.isValid() ? start.msecsTo(end) / 1000 : 0;
        }
        auto *item = new QTableWidgetItem;
        item->setData(Qt::DisplayRole, display);
        // The detail's tool tip stays the whole text.
        item->setToolTip(ServerMessage::toolTip(key == QLatin1String("detail") ? value : display.toString()));
        item->setTextAlignment(alignment);
        // The untransformed record value is kept here whatever the display shows.
        item->setData(Qt::UserRole, value);
        table->setItem(row, column, item);
    }
}
