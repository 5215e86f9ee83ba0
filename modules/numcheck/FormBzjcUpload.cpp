#include "FormBzjcUpload.h"
#include "ui_FormBzjcUpload.h"

#include "DialogSubmit.h"
#include "constants.h"

#include <shared/numcheck/AccountState.h>
#include <shared/numcheck/TaskTable.h>
#include <shared/numcheck/UploadCells.h>
#include <shared/quickcheck/DialogSubmitResponseDetail.h>

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>

#include <QMovie>
#include <QPushButton>

using numcheckshared::AccountState;
using numcheckshared::TaskTable;

namespace {
constexpr int FileIdColumn = 0;
constexpr int StateColumn = 1;
constexpr int MessageColumn = 8;
constexpr int DetailColumn = 9;
} // namespace

FormBzjcUpload::FormBzjcUpload(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormBzjcUpload)
    , m_workingMovie(new QMovie(QStringLiteral(":/working.gif")))
    , m_fetchMovie(new QMovie(QStringLiteral(":/fetchfromserver.gif")))
{
    ui->setupUi(this);
    m_workingMovie->start();
    m_fetchMovie->start();
    m_columnKeys = QStringList{QStringLiteral("fileid"), QStringLiteral("uploadstate"), QStringLiteral("filetype"),
                               QStringLiteral("filename"), QStringLiteral("filepath"), QStringLiteral("memo"),
                               QStringLiteral("srvrtime"), QStringLiteral("percent"), QStringLiteral("rtnmsg"),
                               QStringLiteral("rtndetail"), QStringLiteral("optstatus"), QStringLiteral("isverify"),
                               QStringLiteral("tftime")};
    m_columnTitles = QStringList{QString(), QStringLiteral("状态"), QStringLiteral("文件类型"), QStringLiteral("文件名"),
                                 QStringLiteral("文件路径"), QStringLiteral("备注"), QStringLiteral("提交时间"),
                                 QStringLiteral("上传进度"), QStringLiteral("返回信息"), QStringLiteral("返回详情"),
                                 QStringLiteral("服务端操作状态"), QString(), QString(), QStringLiteral("返回详情")};
    TaskTable::setUp(ui->tableWidget, m_columnTitles, {20, 30, 70, 175, 0, 0, 130, 170, 0, 0, 0, 0, 0, 79});
    setFixedHeight(170);
    showNoData();
}

FormBzjcUpload::~FormBzjcUpload()
{
    m_fetchMovie->stop();
    m_workingMovie->stop();
    delete m_fetchMovie;
    delete m_workingMovie;
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormBzjcUpload Destroyed."));
}

void FormBzjcUpload::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    m_accountState = AccountState::fromMap(info);
    if (m_accountState == AccountState::Usable)
        showLoading();
    else
        showNoData();
}

void FormBzjcUpload::setClientName(QString name)
{
    m_clientName = name;
}

void FormBzjcUpload::setClientID(QString clientID)
{
    m_clientID = clientID;
}

void FormBzjcUpload::onPushButtonViewsClicked()
{
    const int row = TaskTable::rowOfWidget(ui->tableWidget, ui->tableWidget->columnCount() - 1, sender());
    if (row >= 0)
        showRowResponse(row);
}

void FormBzjcUpload::onDataUpdated()
{
    refreshTable();
}

void FormBzjcUpload::on_checkBox_clicked()
{
    TaskTable::tickAll(ui->tableWidget, ui->checkBox->checkState());
}

void FormBzjcUpload::on_pushButtonAddFile_clicked()
{
    if (!checkServiceState(m_accountState))
        return;
    // On the heap: the list may be destroyed while the dialog runs, taking its child along.
    auto *dialog = new DialogSubmit(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DialogSubmit::dataUpdated, this, &FormBzjcUpload::onDataUpdated);
    dialog->setUserCode(m_accountInfo.value(QStringLiteral("usercode")));
    dialog->setClientID(m_clientID);
    dialog->exec();
}

void FormBzjcUpload::on_pushButtonDel_clicked()
{
    if (!checkServiceState(m_accountState))
        return;
    QTableWidget *table = ui->tableWidget;
    const QList<int> ticked = TaskTable::tickedRows(table);
    if (ticked.isEmpty()) {
        TaskTable::refuse(this, QStringLiteral("请选择要删除的单子"));
        return;
    }
    for (int row : ticked) {
        const QWidget *label = table->cellWidget(row, StateColumn);
        if (!label)
            continue;
        // Compared unsigned, so failed uploads (negative states) may go.
        if (static_cast<unsigned>(label->property("value").toInt()) <= 2u) {
            TaskTable::refuse(this, QStringLiteral("只能删除上传任务已经结束的单子！"));
            return;
        }
    }
    for (int row : ticked)
        KOVDataBase::deleteFileByFileID(TaskTable::userText(table, row, FileIdColumn).toInt());
    refreshTable();
}

void FormBzjcUpload::on_tableWidget_cellDoubleClicked(int row, int column)
{
    Q_UNUSED(column)
    showRowResponse(row);
}

void FormBzjcUpload::showNoData()
{
    TaskTable::showPlaceholder(ui->tableWidget, 3, 1, 6, QStringLiteral("   暂无信息"),
                               Qt::AlignLeft | Qt::AlignVCenter);
}

void FormBzjcUpload::showLoading()
{
    TaskTable::showLoading(ui->tableWidget, 3, 1, 6, QStringLiteral("  正在读取..."), Qt::AlignCenter,
                           m_fetchMovie, 6, Qt::AlignCenter);
}

bool FormBzjcUpload::checkServiceState(int state)
{
    return AccountState::admit(state, this);
}

void FormBzjcUpload::refreshTable()
{
    const QMultiMap<QString, QString> rows = KOVDataBase::getAllUpload(
        QLatin1String(NumCheckConstants::ModuleId), m_clientID, m_accountInfo.value(QStringLiteral("usercode")));
    if (rows.isEmpty()) {
        showNoData();
        return;
    }
    const TaskTable::Marks marks = TaskTable::remember(ui->tableWidget, FileIdColumn);
    fillTable(ui->tableWidget, m_columnKeys, rows, TaskTable::rowCount(rows));
    TaskTable::restore(ui->tableWidget, FileIdColumn, marks, false);
}

void FormBzjcUpload::fillTable(QTableWidget *table, const QStringList &keys,
                               const QMultiMap<QString, QString> &rows, int count)
{
    showNoData();
    if (count == 0)
        return;
    TaskTable::beginFill(table, count);
    for (int i = 0; i < count; ++i) {
        const QMap<QString, QString> rowMap = TaskTable::record(rows, keys, i);
        for (int column = 0; column < keys.size(); ++column)
            setCell(table, i, column, keys.at(column), rowMap.value(keys.at(column)), rowMap);
        auto *button = new QPushButton(QStringLiteral("查看"));
        button->setProperty("class", QStringLiteral("txt-green"));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, &FormBzjcUpload::onPushButtonViewsClicked);
        button->setEnabled(!TaskTable::userText(table, i, MessageColumn).isEmpty());
        table->setCellWidget(i, table->columnCount() - 1, button);
    }
    TaskTable::endFill(table);
}

void FormBzjcUpload::setCell(QTableWidget *table, int row, int column, const QString &key,
                             const QString &value, const QMap<QString, QString> &rowMap)
{
    numcheckshared::UploadCells::set(table, row, column, key, value, rowMap, m_workingMovie);
}

void FormBzjcUpload::showRowResponse(int row)
{
    const QString message = TaskTable::userText(ui->tableWidget, row, MessageColumn);
    const QString detail = TaskTable::userText(ui->tableWidget, row, DetailColumn);
    if (!detail.isEmpty()) {
        quickcheck::DialogSubmitResponseDetail dialog;
        dialog.setThirdCountCaption(QStringLiteral("黑名单号码总数："));
        dialog.setResponse(detail);
        dialog.exec();
    } else if (!message.isEmpty()) {
        TaskTable::refuse(this, message);
    }
}
