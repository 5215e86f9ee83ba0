#include "FormWoolUpload.h"
#include "ui_FormWoolUpload.h"

#include "DialogSubmit.h"
#include "constants.h"

#include <shared/numcheck/TaskTable.h>
#include <shared/numcheck/UploadCells.h>
#include <shared/quickcheck/DialogSubmitResponseDetail.h>

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>

#include <QMovie>
#include <QPushButton>

using numcheckshared::TaskTable;

namespace {

constexpr int FileIdColumn = 0;
constexpr int MessageColumn = 8;
constexpr int DetailColumn = 9;

} // namespace

FormWoolUpload::FormWoolUpload(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormWoolUpload)
    , m_movieUploading(new QMovie(QStringLiteral(":/working.gif")))
    , m_movieLoading(new QMovie(QStringLiteral(":/fetchfromserver.gif")))
{
    ui->setupUi(this);
    m_movieUploading->start();
    m_movieLoading->start();
    m_fieldKeys = QStringList{QStringLiteral("fileid"),    QStringLiteral("uploadstate"),
                              QStringLiteral("filetype"),  QStringLiteral("filename"),
                              QStringLiteral("filepath"),  QStringLiteral("memo"),
                              QStringLiteral("srvrtime"),  QStringLiteral("percent"),
                              QStringLiteral("rtnmsg"),    QStringLiteral("rtndetail"),
                              QStringLiteral("optstatus"), QStringLiteral("isverify"),
                              QStringLiteral("tftime")};
    m_headerLabels = QStringList{QString(),
                                 QStringLiteral("状态"),
                                 QStringLiteral("文件类型"),
                                 QStringLiteral("文件名"),
                                 QStringLiteral("文件路径"),
                                 QStringLiteral("备注"),
                                 QStringLiteral("提交时间"),
                                 QStringLiteral("上传进度"),
                                 QStringLiteral("返回信息"),
                                 QStringLiteral("返回详情"),
                                 QStringLiteral("服务端操作状态"),
                                 QString(),
                                 QString(),
                                 QStringLiteral("返回详情")};
    TaskTable::setUp(ui->tableWidget, m_headerLabels, {20, 30, 70, 175, 0, 0, 130, 170, 0, 0, 0, 0, 0, 79});
    setFixedHeight(170);
    showNoData();
}

FormWoolUpload::~FormWoolUpload()
{
    m_movieUploading->stop();
    m_movieLoading->stop();
    delete m_movieUploading;
    delete m_movieLoading;
    delete ui;
    DebugLine::write(QStringLiteral("FormWool.FormWoolUpload Destroyed."));
}

void FormWoolUpload::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    if (info.value(QLatin1String(WoolConstants::SsoHashKey)).isEmpty()) {
        m_userState = 1;
        showNoData();
    } else {
        m_userState = 0;
        showLoading();
    }
}

void FormWoolUpload::onDataUpdated()
{
    refreshUploads();
}

void FormWoolUpload::on_checkBox_clicked()
{
    TaskTable::tickAll(ui->tableWidget, ui->checkBox->checkState());
}

void FormWoolUpload::on_pushButtonAddFile_clicked()
{
    if (!checkUserState())
        return;
    // On the heap: the tab may be destroyed while the dialog runs, taking its child along.
    auto *dialog = new DialogSubmit(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DialogSubmit::dataUpdated, this, &FormWoolUpload::onDataUpdated);
    dialog->setUserCode(m_accountInfo.value(QLatin1String(WoolConstants::UserCodeKey)));
    dialog->exec();
}

void FormWoolUpload::on_pushButtonDel_clicked()
{
    if (!checkUserState())
        return;
    const QList<int> ticked = TaskTable::tickedRows(ui->tableWidget);
    if (ticked.isEmpty()) {
        TaskTable::refuse(this, QStringLiteral("请选择要删除的单子"));
        return;
    }
    for (int row : ticked)
        KOVDataBase::deleteFileByFileID(TaskTable::userText(ui->tableWidget, row, FileIdColumn).toInt());
    refreshUploads();
}

void FormWoolUpload::onPushButtonViewsClicked()
{
    const int row = TaskTable::rowOfWidget(ui->tableWidget, ui->tableWidget->columnCount() - 1, sender());
    if (row >= 0)
        showResponseDetail(row);
}

void FormWoolUpload::on_tableWidget_cellDoubleClicked(int row, int column)
{
    Q_UNUSED(column)
    showResponseDetail(row);
}

void FormWoolUpload::showNoData()
{
    TaskTable::showPlaceholder(ui->tableWidget, 3, 1, 6, QStringLiteral("   暂无信息"),
                               Qt::AlignLeft | Qt::AlignVCenter);
}

void FormWoolUpload::showLoading()
{
    TaskTable::showLoading(ui->tableWidget, 3, 1, 6, QStringLiteral("  正在读取..."), Qt::AlignCenter,
                           m_movieLoading, 6, Qt::AlignCenter);
}

bool FormWoolUpload::checkUserState()
{
    if (m_userState != 1)
        return true;
    TaskTable::refuse(this, QStringLiteral("您现在还没有登录系统，请登录后再操作！"));
    return false;
}

void FormWoolUpload::refreshUploads()
{
    const QMultiMap<QString, QString> rows = KOVDataBase::getAllUpload(
        QLatin1String(WoolConstants::ModuleId), WoolConstants::noClientId(),
        WoolConstants::nonNull(m_accountInfo.value(QLatin1String(WoolConstants::UserCodeKey))));
    if (rows.isEmpty()) {
        showNoData();
        return;
    }
    const TaskTable::Marks marks = TaskTable::remember(ui->tableWidget, FileIdColumn);
    fillUploadTable(m_fieldKeys, rows, TaskTable::rowCount(rows));
    // Ticks come back also without a selection: a background redraw must not drop them.
    TaskTable::restore(ui->tableWidget, FileIdColumn, marks, true);
}

void FormWoolUpload::fillUploadTable(const QStringList &keys, const QMultiMap<QString, QString> &rows,
                                     int count)
{
    showNoData();
    if (count == 0)
        return;
    QTableWidget *table = ui->tableWidget;
    TaskTable::beginFill(table, count);
    for (int i = 0; i < count; ++i) {
        const QMap<QString, QString> record = TaskTable::record(rows, keys, i);
        for (int column = 0; column < keys.size(); ++column)
            setUploadCell(i, column, keys.at(column), record.value(keys.at(column)), record);
        auto *button = new QPushButton(QStringLiteral("查看"));
        button->setProperty("class", QStringLiteral("txt-green"));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, &FormWoolUpload::onPushButtonViewsClicked);
        button->setEnabled(!TaskTable::userText(table, i, MessageColumn).isEmpty());
        table->setCellWidget(i, table->columnCount() - 1, button);
    }
    TaskTable::endFill(table);
}

void FormWoolUpload::setUploadCell(int row, int column, const QString &key, const QString &value,
                                   const QMap<QString, QString> &record)
{
    numcheckshared::UploadCells::set(ui->tableWidget, row, column, key, value, record, m_movieUploading);
}

void FormWoolUpload::showResponseDetail(int row)
{
    const QString message = TaskTable::userText(ui->tableWidget, row, MessageColumn);
    const QString detail = TaskTable::userText(ui->tableWidget, row, DetailColumn);
    if (!detail.isEmpty()) {
        quickcheck::DialogSubmitResponseDetail dialog;
        // This module counts blacklisted numbers where the quick check counts limited ones.
        dialog.setThirdCountCaption(QStringLiteral("黑名单号码总数："));
        dialog.setResponse(detail);
        dialog.exec();
    } else if (!message.isEmpty()) {
        TaskTable::refuse(this, message);
    }
}
