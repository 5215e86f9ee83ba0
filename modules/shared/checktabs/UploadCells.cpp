#include "UploadCells.h"

#include "TaskTable.h"

#include <shared/common/XProgressBar.h>

#include <QLabel>
#include <QMovie>
#include <QTableWidget>

namespace checktabs {

void UploadCells::set(QTableWidget *table, int row, int column, const QString &key, const QString &value,
                      const QMap<QString, QString> &record, QMovie *uploading)
{
    if (key == QLatin1String("uploadstate")) {
        const int state = value.toInt();
        auto *label = new QLabel;
        label->setAlignment(Qt::AlignCenter);
        label->setProperty("value", state);
        if (state < 0) {
            label->setPixmap(QPixmap(QStringLiteral(":/task_error.png")));
            label->setToolTip(QStringLiteral("上传失败，详细原因请点击查看按钮"));
        } else if (state <= 2) {
            label->setMovie(uploading);
            label->setToolTip(QStringLiteral("正在上传，请稍候"));
        } else if (state == 3) {
            label->setPixmap(QPixmap(QStringLiteral(":/task_ok.png")));
            label->setToolTip(QStringLiteral("上传成功"));
        } else {
            label->setText(QStringLiteral("未知"));
        }
        table->setCellWidget(row, column, label);
        return;
    }
    if (key == QLatin1String("percent")) {
        const int state = record.value(QStringLiteral("uploadstate")).toInt();
        QWidget *cell;
        if (state < 0) {
            auto *label = new QLabel(QStringLiteral("<font color=red>上传失败</>"));
            label->setAlignment(Qt::AlignCenter);
            cell = label;
        } else if (state <= 2) {
            auto *bar = new XProgressBar;
            bar->setProgress(state, int(value.toDouble()));
            cell = bar;
        } else {
            auto *label = new QLabel(QStringLiteral("上传成功"));
            label->setAlignment(Qt::AlignCenter);
            cell = label;
        }
        table->setCellWidget(row, column, cell);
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
        cell->setData(Qt::DisplayRole, QString());
        cell->setToolTip(QString());
        cell->setCheckState(Qt::Unchecked);
    } else if (key == QLatin1String("filename")) {
        // Filled in one pass: a memo holding "%1" must not land in the path.
        cell->setToolTip(QStringLiteral("文件：%1\r\n备注：%2")
                             .arg(record.value(QStringLiteral("filepath")), record.value(QStringLiteral("memo"))));
        cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    table->setItem(row, column, cell);
}

} // namespace checktabs
