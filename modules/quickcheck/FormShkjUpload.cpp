#include "FormShkjUpload.h"
#include "ui_FormShkjUpload.h"

#include "TaskTable_p.h"
#include "constants.h"

#include <shared/checktabs/TaskTable.h>
#include <shared/checktabs/UploadCells.h>

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <shared/common/AccountState.h>
#include <shared/quickcheck/DialogSubmitResponseDetail.h>

#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>

using namespace RiddleConstants;

namespace {

constexpr int kPlaceholderRows = 3;
constexpr int kPlaceholderColumn = 6;
constexpr int kStateColumn = 1;
constexpr int kMessageColumn = 8;
constexpr int kDetailColumn = 9;

} // namespace

FormShkjUpload::FormShkjUpload(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormShkjUpload)
{
    ui->setupUi(this);
    initVariables();
    initTable();
    showNoData(ui->tableWidget);
}

FormShkjUpload::~FormShkjUpload()
{
    m_loading->stop();
    delete m_loading;
    m_working->stop();
    delete m_working;
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormShkjUpload Destroyed."));
}

void FormShkjUpload::initVariables()
{
    m_working = new QMovie(QStringLiteral(":/working.gif"));
    m_working->start();
    m_loading = new QMovie(QStringLiteral(":/fetchfromserver.gif"));
    m_loading->start();
    m_serviceState = AccountState::NotSignedOn;
    m_keys = QStringList{"fileid", "uploadstate", "filetype", "filename", "filepath", "memo",
                         "srvrtime", "percent", "rtnmsg", "rtndetail", "optstatus"};
    m_headers = QStringList{"", "状态", "文件类型", "文件名", "文件路径", "备注", "提交时间",
                            "进度", "返回信息", "返回详情", "服务端操作状态", "处理详情"};
}

void FormShkjUpload::initTable()
{
    checktabs::TaskTable::setUp(ui->tableWidget, m_headers, {20, 30, 70, 175, 0, 0, 130, 170, 0, 0, 0, 79});
    setFixedHeight(170);
}

void FormShkjUpload::showNoData(QTableWidget *table)
{
    TaskTable::showNoData(table, kPlaceholderRows, 1, kPlaceholderColumn);
}

void FormShkjUpload::showLoading(QTableWidget *table)
{
    TaskTable::showLoading(table, kPlaceholderRows, 1, kPlaceholderColumn, m_loading);
}

void FormShkjUpload::setAccountInfo(QMap<QString, QString> accountInfo)
{
    m_accountInfo = accountInfo;
    if (m_accountInfo.value(QLatin1String(SsoHashKey)).isEmpty()) {
        m_serviceState = AccountState::NotSignedOn;
        showNoData(ui->tableWidget);
    } else {
        m_serviceState = AccountState::Usable;
        showLoading(ui->tableWidget);
    }
}

void FormShkjUpload::onDataUpdated()
{
    QTableWidget *table = ui->tableWidget;
    const QMultiMap<QString, QString> rows = KOVDataBase::getAllUpload(
        QLatin1String(ModuleId), QString(QLatin1String(ClientId)), m_accountInfo.value(QLatin1String(UserCodeKey)));
    if (rows.isEmpty()) {
        showNoData(table);
        return;
    }
    const int rowCount = RowMapReader::rowCount(rows);

    QStringList tickedIds;
    QString selectedId;
    for (int i = 0; i < table->rowCount(); ++i) {
        const QTableWidgetItem *item = table->item(i, 0);
        if (!item)
            continue;
        if (item->checkState() == Qt::Checked)
            tickedIds << item->data(Qt::UserRole).toString();
        if (item->isSelected())
            selectedId = item->data(Qt::UserRole).toString();
    }

    fillTable(table, m_keys, rows, rowCount);

    if (selectedId.isEmpty()) {
        table->selectRow(0);
        return;
    }
    for (int i = 0; i < table->rowCount(); ++i) {
        QTableWidgetItem *item = table->item(i, 0);
        if (!item)
            continue;
        const QString id = item->data(Qt::UserRole).toString();
        if (id == selectedId)
            table->selectRow(i);
        if (tickedIds.contains(id))
            item->setCheckState(Qt::Checked);
    }
}

void FormShkjUpload::fillTable(QTableWidget *table, const QStringList &keys,
                               const QMultiMap<QString, QString> &rows, int rowCount)
{
    showNoData(table);
    if (rowCount == 0)
        return;
    TaskTable::beginFill(table);
    TaskTable::resetRows(table, rowCount);
    table->setEnabled(true);
    const RowMapReader reader(rows);
    for (int i = 0; i < rowCount; ++i) {
        QMap<QString, QString> record;
        for (const QString &key : rows.uniqueKeys())
            record.insert(key, reader.value(key, i));
        for (int j = 0; j < keys.size(); ++j)
            setUploadCell(table, i, j, keys.at(j), reader.value(keys.at(j), i), record);
    }
    for (int i = 0; i < rowCount; ++i) {
        auto *button = new QPushButton(QStringLiteral("查看"));
        button->setProperty("class", QStringLiteral("txt-green"));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, &FormShkjUpload::onPushButtonViewsClicked);
        const QTableWidgetItem *message = table->item(i, kMessageColumn);
        if (message && message->data(Qt::UserRole).toString().isEmpty())
            button->setEnabled(false);
        table->setCellWidget(i, table->columnCount() - 1, button);
    }
    TaskTable::endFill(table);
}

void FormShkjUpload::setUploadCell(QTableWidget *table, int row, int column, const QString &key,
                                   const QString &value, const QMap<QString, QString> &record)
{
    checktabs::UploadCells::set(table, row, column, key, value, record, m_working, XProgressBar::CheckLook::Busy);
}

void FormShkjUpload::on_checkBox_clicked()
{
    const Qt::CheckState state = ui->checkBox->checkState();
    for (int i = 0; i < ui->tableWidget->rowCount(); ++i) {
        if (QTableWidgetItem *item = ui->tableWidget->item(i, 0))
            item->setCheckState(state);
    }
}

void FormShkjUpload::on_pushButtonDel_clicked()
{
    if (!AccountState::admit(m_serviceState, this))
        return;
    QTableWidget *table = ui->tableWidget;
    QList<int> ticked;
    for (int i = 0; i < table->rowCount(); ++i) {
        const QTableWidgetItem *item = table->item(i, 0);
        if (item && item->checkState() == Qt::Checked)
            ticked << i;
    }
    if (ticked.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("请选择要删除的单子"), QMessageBox::Ok);
        return;
    }
    for (int row : qAsConst(ticked)) {
        const QWidget *label = table->cellWidget(row, kStateColumn);
        if (!label)
            continue;
        const int state = label->property("value").toInt();
        if (state >= 0 && state <= 2) {
            QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("只能删除上传任务已经结束的单子！"),
                                  QMessageBox::Ok);
            return;
        }
    }
    for (int row : qAsConst(ticked))
        KOVDataBase::deleteFileByFileID(table->item(row, 0)->data(Qt::UserRole).toInt());
    onDataUpdated();
}

void FormShkjUpload::on_tableWidget_cellDoubleClicked(int row, int)
{
    showRowDetail(row);
}

void FormShkjUpload::onPushButtonViewsClicked()
{
    const auto *button = qobject_cast<QPushButton *>(sender());
    QTableWidget *table = ui->tableWidget;
    for (int i = 0; i < table->rowCount(); ++i) {
        if (table->cellWidget(i, table->columnCount() - 1) == button) {
            showRowDetail(i);
            return;
        }
    }
}

void FormShkjUpload::showRowDetail(int row)
{
    const QTableWidgetItem *messageItem = ui->tableWidget->item(row, kMessageColumn);
    const QTableWidgetItem *detailItem = ui->tableWidget->item(row, kDetailColumn);
    const QString message = messageItem ? messageItem->data(Qt::UserRole).toString() : QString();
    const QString detail = detailItem ? detailItem->data(Qt::UserRole).toString() : QString();
    if (!detail.isEmpty()) {
        quickcheck::DialogSubmitResponseDetail dialog;
        dialog.setResponse(detail);
        dialog.exec();
    } else if (!message.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("提示"), message, QMessageBox::Ok);
    }
}
