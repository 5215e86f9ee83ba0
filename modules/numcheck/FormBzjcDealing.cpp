/*
 * Fills the shared dealing tab with the checks still in progress. dealingTasks reads them from the
 * local database using the user code and the client id set through setClientID, and setRowCells
 * draws each row. lookOf derives one TaskLook per row from isverify, optstatus and tftime. Its tip
 * and icon go to the status column, and its progress text, or a progress bar, goes to the progress
 * column. The other columns become plain items, with the count columns also carrying numbers and
 * tooltips.
 */
#include "FormBzjcDealing.h"
#include "ui_FormBzjcDealing.h"

#include <shared/common/ServerMessage.h>
#include <shared/common/TaskTable.h>

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <shared/common/XProgressBar.h>

#include <QLabel>
#include <QTableWidget>

namespace {
// A delivery time at or before this one stands for none.
const QString NoDeliveryTime = QStringLiteral("2000-01-01 00:00:00");
} // namespace

FormBzjcDealing::FormBzjcDealing(QWidget *parent)
    : DealingTab(parent)
    , ui(new Ui::FormBzjcDealing)
{
    ui->setupUi(this);
    Settings settings;
    settings.keys = QStringList{QStringLiteral("optstatus"), QStringLiteral("batchid"), QStringLiteral("detail"),
                                QStringLiteral("submittime"), QStringLiteral("numcount"), QStringLiteral("dlcount"),
                                QStringLiteral("isverify"), QStringLiteral("tftime"), QStringLiteral("finishcount")};
    settings.headers = QStringList{QStringLiteral("状态"), QStringLiteral("任务单号"), QStringLiteral("详情"),
                                   QStringLiteral("提交时间"), QStringLiteral("号码总数"), QStringLiteral("已检测"),
                                   QStringLiteral("是否审核"), QStringLiteral("交付时间"), QStringLiteral("检测进度")};
    // Widths line up with the keys. detail, isverify and tftime get 0, yet their values still feed
    // the tooltips and the look of each row.
    settings.widths = {30, 135, 0, 130, 130, 79, 0, 0, 170};
    // Rows are told apart by the batch id in column 1.
    settings.idColumn = 1;
    settings.noDataText = QStringLiteral("   暂无信息");
    bind(ui->tableWidget, settings);
}

FormBzjcDealing::~FormBzjcDealing()
{
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormBzjcDealing Destroyed."));
}

void FormBzjcDealing::setClientName(QString name)
{
    m_clientName = name;
}

void FormBzjcDealing::setClientID(QString clientID)
{
    m_clientID = clientID;
}

QMultiMap<QString, QString> FormBzjcDealing::dealingTasks(const QString &userCode)
{
    return KOVDataBase::getBzjcCheckDealingInfos(userCode, m_clientID);
}

FormBzjcDealing::TaskLook FormBzjcDealing::lookOf(const QMap<QString, QString> &row) const
{
    const QString isVerify = row.value(QStringLiteral("isverify"));
    const QString optStatus = row.value(QStringLiteral("optstatus"));
    const QString tfTime = row.value(QStringLiteral("tftime"));
    TaskLook look;
    // With isverify "0", the delivery time decides between the two waiting states. An empty
    // tftime, or one that compares as text at or before NoDeliveryTime (for example "1999-12-31
    // 23:59:59"), counts as no delivery. m_balanceOut then picks waiting for payment over waiting
    // for review.
    if (isVerify == QLatin1String("0")) {
        if (tfTime.isEmpty() || tfTime <= NoDeliveryTime) {
            look.tip = m_balanceOut ? QStringLiteral("等待付款") : QStringLiteral("等待审核");
            look.icon = QStringLiteral(":/task_lock.png");
        } else {
            look.tip = QStringLiteral("等待检测");
            look.icon = QStringLiteral(":/task_hourglass.png");
        }
        // The progress text copies the tip before the optstatus check, so for a task the server
        // deleted both are replaced.
        look.progressText = look.tip;
        if (optStatus == QLatin1String("-1")) {
            look.tip = look.progressText = QStringLiteral("服务端已经删除或失效");
            look.icon = QStringLiteral(":/task_error.png");
        }
        return look;
    }
    // From here on, isverify is anything but "0". A refused review ("2") wins over every
    // optstatus, and any other isverify value falls through to the optstatus cases.
    if (isVerify == QLatin1String("2")) {
        look.tip = look.progressText = QStringLiteral("审核未通过");
        look.icon = QStringLiteral(":/task_error.png");
    } else if (optStatus == QLatin1String("-1")) {
        look.tip = look.progressText = QStringLiteral("文件已经失效");
        look.icon = QStringLiteral(":/task_warning.png");
    } else if (optStatus == QLatin1String("0")) {
        look.tip = QStringLiteral("停止");
        look.barShown = true;
    } else if (optStatus == QLatin1String("1")) {
        look.tip = look.progressText = QStringLiteral("暂停");
        look.icon = QStringLiteral(":/task_pause.png");
    } else if (optStatus == QLatin1String("2")) {
        look.tip = QStringLiteral("正在检测");
        look.icon = QStringLiteral(":/task_play.png");
        look.barShown = true;
    } else if (optStatus == QLatin1String("3")) {
        look.tip = look.progressText = QStringLiteral("正在处理");
        look.icon = QStringLiteral(":/task_play.png");
    } else if (optStatus == QLatin1String("4") || optStatus == QLatin1String("5")
               || optStatus == QLatin1String("6")) {
        look.tip = look.progressText = QStringLiteral("发生错误");
        look.icon = QStringLiteral(":/task_error.png");
    } else {
        look.tip = QStringLiteral("上传成功");
        look.icon = QStringLiteral(":/task_ok.png");
        look.progressText = QStringLiteral("未知") + optStatus;
    }
    return look;
}

void FormBzjcDealing::setRowCells(QTableWidget *table, int i, const QMap<QString, QString> &row)
{
    // The look is worked out once per row and captured by value in the cell-widget factories
    // below.
    const TaskLook look = lookOf(row);
    for (int column = 0; column < keys().size(); ++column) {
        const QString &key = keys().at(column);
        const QString value = row.value(key);
        if (key == QLatin1String("optstatus")) {
            setCellWidgetInView(i, column, [look] {
                auto *label = new QLabel;
                label->setAlignment(Qt::AlignCenter);
                label->setToolTip(look.tip);
                if (!look.icon.isEmpty())
                    label->setPixmap(QPixmap(look.icon));
                return label;
            });
        } else if (key == QLatin1String("finishcount")) {
            if (look.barShown) {
                const int numCount = TaskTable::toInt(row.value(QStringLiteral("numcount")));
                const int finishCount = TaskTable::toInt(value);
                // The percentage is truncated: 333 checked out of 1000 gives 33. A numcount below
                // 1 gives 0 instead of dividing by zero.
                const int percent = numCount < 1 ? 0 : int(finishCount * 100.0 / numCount);
                setCellWidgetInView(i, column, [percent] {
                    auto *bar = new XProgressBar;
                    bar->setProgress(3, percent);
                    return bar;
                });
            } else {
                setCellWidgetInView(i, column, [look] {
                    auto *label = new QLabel(look.progressText);
                    ServerMessage::plain({label});
                    label->setAlignment(Qt::AlignCenter);
                    return label;
                });
            }
        } else if (key == QLatin1String("numcount")) {
            // The number count carries its value as an integer as well as text, and gets a tooltip
            // of the same value.
            table->setItem(i, column, TaskTable::item(value, TaskTable::toInt(value)));
            table->item(i, column)->setToolTip(ServerMessage::toolTip(value));
        } else if (key == QLatin1String("dlcount")) {
            const QString finishCount = row.value(QStringLiteral("finishcount"));
            // dlcount shows its own text, but its numeric value and its tooltip come from
            // finishcount.
            QTableWidgetItem *cell = TaskTable::item(value, TaskTable::toInt(finishCount));
            cell->setToolTip(ServerMessage::toolTip(finishCount));
            table->setItem(i, column, cell);
        } else {
            QTableWidgetItem *cell = TaskTable::item(value);
            // The batch id's tooltip shows the row's detail text.
            if (key == QLatin1String("batchid"))
                cell->setToolTip(ServerMessage::toolTip(row.value(QStringLiteral("detail"))));
            table->setItem(i, column, cell);
        }
    }
}
