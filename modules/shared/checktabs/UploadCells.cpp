/*
 * Builds the cells of an upload table row, one key at a time. The state and progress keys become
 * widgets from stateLabel() and progressCell(); every other key becomes a TaskTable item adjusted
 * for that key. The progress cell reads the state from the whole record, so its look follows the
 * row's uploadstate.
 */
#include "UploadCells.h"

#include <shared/common/ServerMessage.h>
#include <shared/common/TaskTable.h>

#include <QLabel>
#include <QMovie>
#include <QTableWidget>

namespace checktabs {

QLabel *UploadCells::stateLabel(int state, QMovie *uploading)
{
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    // The raw state is kept on the label as the property "value", beside the picture or text.
    label->setProperty("value", state);
    if (state < 0) {
        label->setPixmap(QPixmap(QStringLiteral(":/task_error.png")));
        label->setToolTip(QStringLiteral("上传失败，详细原因请点击查看按钮"));
    } else if (state <= 2) {
        // States 0 to 2 all share the one QMovie passed in, so every uploading row shows the same
        // movie object.
        label->setMovie(uploading);
        label->setToolTip(QStringLiteral("正在上传，请稍候"));
    } else if (state == 3) {
        label->setPixmap(QPixmap(QStringLiteral(":/task_ok.png")));
        label->setToolTip(QStringLiteral("上传成功"));
    } else {
        label->setText(QStringLiteral("未知"));
    }
    return label;
}

QWidget *UploadCells::progressCell(int state, double percent, XProgressBar::CheckLook checkLook)
{
    if (state >= 0 && state <= 2) {
        auto *bar = new XProgressBar(nullptr, checkLook);
        // The percent is truncated: for example, 99.7 shows as 99.
        bar->setProgress(state, int(percent));
        return bar;
    }
    // Outside states 0 to 2 the cell is text only. A state below 0 shows the red failure text, and
    // any other state shows the success text.
    auto *label = new QLabel(state < 0 ? QStringLiteral("<font color=red>上传失败</>") : QStringLiteral("上传成功"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void UploadCells::set(QTableWidget *table, int row, int column, const QString &key, const QString &value,
                      const QMap<QString, QString> &record, QMovie *uploading, XProgressBar::CheckLook checkLook)
{
    if (key == QLatin1String("uploadstate")) {
        table->setCellWidget(row, column, stateLabel(value.toInt(), uploading));
        return;
    }
    if (key == QLatin1String("percent")) {
        const int state = record.value(QStringLiteral("uploadstate")).toInt();
        table->setCellWidget(row, column, progressCell(state, value.toDouble(), checkLook));
        return;
    }
    QTableWidgetItem *cell = TaskTable::item(value);
    if (key == QLatin1String("filetype")) {
        const QString text = value == QLatin1String("1")   ? QStringLiteral("号码文件")
                             : value == QLatin1String("2") ? QStringLiteral("号段文件")
                                                           : QStringLiteral("未知");
        cell->setData(Qt::DisplayRole, text);
        cell->setToolTip(text);
    } else if (key == QLatin1String("fileid")) {
        // The id cell shows no text and no tool tip, only an unchecked tick box.
        cell->setData(Qt::DisplayRole, QString());
        cell->setToolTip(QString());
        cell->setCheckState(Qt::Unchecked);
    } else if (key == QLatin1String("filename")) {
        // Filled in one pass: a memo holding "%1" must not land in the path.
        cell->setToolTip(ServerMessage::toolTip(
                QStringLiteral("文件：%1\r\n备注：%2")
                    .arg(record.value(QStringLiteral("filepath")), record.value(QStringLiteral("memo")))));
        cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    table->setItem(row, column, cell);
}

} // namespace checktabs
