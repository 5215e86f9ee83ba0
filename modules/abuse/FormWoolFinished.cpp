#include "FormWoolFinished.h"
#include "ui_FormWoolFinished.h"

#include "constants.h"

#include <shared/numcheck/ResultFiles.h>
#include <shared/numcheck/TaskTable.h>

#include <abuse-client/RespDlFhymResultFile.h>
#include <abuse-client/WoolLink.h>
#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

using numcheckshared::ResultFiles;
using numcheckshared::TaskTable;

namespace {

// Width of the statistics panel, which a share of 100 % fills.
constexpr int kBarWidth = 650;
// The panel's pictures are cut into ten strips; these are the normal, abnormal and unknown ones.
constexpr int kStrips = 10;
constexpr int kNormalStrip = 0;
constexpr int kAbnormalStrip = 1;
constexpr int kUnknownStrip = 4;

enum Column { TaskIdColumn = 0, TotalColumn = 6, NormalColumn = 8, AbnormalColumn = 9, UnknownColumn = 10 };

// The cache folder of the results: "Wool" with a capital W, apart from the upload folders.
const char kCacheModule[] = "Wool";

const QString ResultTitle = QStringLiteral("结果");

QPixmap horizontalStrip(const QPixmap &picture, int index)
{
    const int height = picture.height() / kStrips;
    return picture.copy(0, index * height, picture.width(), height);
}

QPixmap verticalSlice(const QPixmap &picture, int index)
{
    const int width = picture.width() / kStrips;
    return picture.copy(index * width, 0, width, picture.height());
}

} // namespace

FormWoolFinished::FormWoolFinished(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormWoolFinished)
{
    ui->setupUi(this);
    initVariables();
    initUI();
    showNoData();
    resetStatistics();
}

FormWoolFinished::~FormWoolFinished()
{
    // A download waiting in the service client ends at once.
    m_woolLink->abort();
    m_movieLoading->stop();
    delete m_movieLoading;
    delete m_woolLink;
    delete ui;
    DebugLine::write(QStringLiteral("FormWool.FormWoolFinished Destroyed."));
}

void FormWoolFinished::initVariables()
{
    m_moduleName = QLatin1String(WoolConstants::ModuleId);
    m_movieLoading = new QMovie(QStringLiteral(":/fetchfromserver.gif"));
    m_movieLoading->start();
    m_fieldKeys = QStringList{QStringLiteral("taskid"),     QStringLiteral("isdeliver"),
                              QStringLiteral("pnumfiletype"), QStringLiteral("origfilename"),
                              QStringLiteral("createtime"), QStringLiteral("finishtime"),
                              QStringLiteral("hmzs"),       QStringLiteral("feecount"),
                              QStringLiteral("zcsl"),       QStringLiteral("ycsl"),
                              QStringLiteral("wzsl"),       QStringLiteral("settlefee"),
                              QStringLiteral("giftfee")};
    m_headerLabels = QStringList{QString(),
                                 QStringLiteral("状态"),
                                 QStringLiteral("文件类型"),
                                 QStringLiteral("原始文件"),
                                 QStringLiteral("提交时间"),
                                 QStringLiteral("完成时间"),
                                 QStringLiteral("号码总数"),
                                 QStringLiteral("计费数量"),
                                 QStringLiteral("正常数量"),
                                 QStringLiteral("异常数量"),
                                 QStringLiteral("未知数量"),
                                 QStringLiteral("费用"),
                                 QStringLiteral("赠送消耗"),
                                 QStringLiteral("下载")};
    m_userState = 1;
    m_woolLink = new wool::WoolLink;
}

void FormWoolFinished::initUI()
{
    TaskTable::setUp(ui->tableWidget, m_headerLabels, {20, 30, 0, 130, 0, 140, 0, 73, 60, 60, 60, 60, 0, 40});
    const QPixmap bars(QStringLiteral(":/exact_result_bg.jpg"));
    ui->labelBarZc->setPixmap(horizontalStrip(bars, kNormalStrip));
    ui->labelBarYc->setPixmap(horizontalStrip(bars, kAbnormalStrip));
    ui->labelBarWz->setPixmap(horizontalStrip(bars, kUnknownStrip));
    const QPixmap samples(QStringLiteral(":/sample_small.jpg"));
    ui->labelSampleZc->setPixmap(verticalSlice(samples, kNormalStrip));
    ui->labelSampleYc->setPixmap(verticalSlice(samples, kAbnormalStrip));
    ui->labelSampleWz->setPixmap(verticalSlice(samples, kUnknownStrip));
}

void FormWoolFinished::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    if (info.value(QLatin1String(WoolConstants::SsoHashKey)).isEmpty()) {
        m_userState = 1;
        showNoData();
        resetStatistics();
    } else {
        m_userState = 0;
        showLoading();
    }
}

void FormWoolFinished::onDataUpdated()
{
    if (ui->radioButtonAll->isChecked())
        refreshFinished(QString());
    else if (ui->radioButtonUndown->isChecked())
        refreshFinished(QStringLiteral("0"));
    else if (ui->radioButtonDown->isChecked())
        refreshFinished(QStringLiteral("1"));
}

void FormWoolFinished::on_radioButtonAll_clicked()
{
    if (checkUserState())
        onDataUpdated();
}

void FormWoolFinished::on_radioButtonUndown_clicked()
{
    if (checkUserState())
        on_radioButtonAll_clicked();
}

void FormWoolFinished::on_radioButtonDown_clicked()
{
    if (checkUserState())
        on_radioButtonAll_clicked();
}

void FormWoolFinished::on_checkBoxAll_clicked()
{
    TaskTable::tickAll(ui->tableWidget, ui->checkBoxAll->checkState());
}

// Placeholder texts go to column 7: column 6 takes no room on screen.
void FormWoolFinished::showNoData()
{
    TaskTable::showPlaceholder(ui->tableWidget, 15, 4, 7, QStringLiteral("暂无信息"),
                               Qt::AlignLeft | Qt::AlignVCenter);
}

void FormWoolFinished::showLoading()
{
    TaskTable::showLoading(ui->tableWidget, 15, 4, 7, QStringLiteral("正在读取..."),
                           Qt::AlignLeft | Qt::AlignVCenter, m_movieLoading, 5,
                           Qt::AlignRight | Qt::AlignVCenter);
}

void FormWoolFinished::resetStatistics()
{
    ui->labelZc->setText(QStringLiteral("正常"));
    ui->labelYc->setText(QStringLiteral("异常"));
    ui->labelWz->setText(QStringLiteral("未知"));
    ui->labelBarZc->setFixedWidth(0);
    ui->labelBarYc->setFixedWidth(0);
    ui->labelBarWz->setFixedWidth(0);
}

void FormWoolFinished::showStatistics(int total, int normal, int abnormal, int unknown)
{
    if (total < 1) {
        resetStatistics();
        return;
    }
    const auto show = [total](QLabel *text, QLabel *bar, const QString &form, int count) {
        const double share = double(count) / total;
        text->setText(form.arg(count).arg(QString::number(share * 100, 'g', 6)));
        // A count above the total is bad data: the bar never leaves the panel.
        bar->setFixedWidth(qBound(0, int(kBarWidth * share), kBarWidth));
    };
    show(ui->labelZc, ui->labelBarZc, QStringLiteral("正常: %1 (%2%)"), normal);
    show(ui->labelYc, ui->labelBarYc, QStringLiteral("异常: %1 (%2%)"), abnormal);
    show(ui->labelWz, ui->labelBarWz, QStringLiteral("未知: %1 (%2%)"), unknown);
}

void FormWoolFinished::on_tableWidget_cellClicked(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    const QTableWidget *table = ui->tableWidget;
    showStatistics(TaskTable::toInt(TaskTable::userText(table, row, TotalColumn)),
                   TaskTable::toInt(TaskTable::userText(table, row, NormalColumn)),
                   TaskTable::toInt(TaskTable::userText(table, row, AbnormalColumn)),
                   TaskTable::toInt(TaskTable::userText(table, row, UnknownColumn)));
}

bool FormWoolFinished::checkUserState()
{
    if (m_userState != 1)
        return true;
    TaskTable::refuse(this, QStringLiteral("您现在还没有登录系统，请登录后再操作！"));
    return false;
}

void FormWoolFinished::refreshFinished(const QString &isDeliver)
{
    const QMultiMap<QString, QString> rows = KOVDataBase::getWoolCheckFinishInfos(
        m_accountInfo.value(QLatin1String(WoolConstants::UserCodeKey)), isDeliver);
    if (rows.isEmpty()) {
        showNoData();
        resetStatistics();
        return;
    }
    const TaskTable::Marks marks = TaskTable::remember(ui->tableWidget, TaskIdColumn);
    fillFinishedTable(m_fieldKeys, rows, TaskTable::rowCount(rows));
    // Ticks come back also when no row was selected before.
    const int selected = TaskTable::restore(ui->tableWidget, TaskIdColumn, marks, true);
    if (selected >= 0)
        on_tableWidget_cellClicked(selected, 0);
}

void FormWoolFinished::fillFinishedTable(const QStringList &keys, const QMultiMap<QString, QString> &rows,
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
            setFinishedCell(i, column, keys.at(column), record.value(keys.at(column)));
        auto *button = new QPushButton;
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("class", QStringLiteral("imagebutton"));
        connect(button, &QPushButton::clicked, this, &FormWoolFinished::onSingleDownloadClick);
        table->setCellWidget(i, table->columnCount() - 1, button);
    }
    TaskTable::endFill(table);
}

void FormWoolFinished::setFinishedCell(int row, int column, const QString &key, const QString &value)
{
    QTableWidget *table = ui->tableWidget;
    if (key == QLatin1String("isdeliver")) {
        auto *label = new QLabel(this);
        label->setAlignment(Qt::AlignCenter);
        label->setProperty("value", value);
        if (value == QLatin1String("0")) {
            label->setPixmap(QPixmap(QStringLiteral(":/todown.png")));
            label->setToolTip(QStringLiteral("未下载"));
        } else if (value == QLatin1String("1")) {
            label->setPixmap(QPixmap(QStringLiteral(":/task_ok.png")));
            label->setToolTip(QStringLiteral("已下载"));
        }
        table->setCellWidget(row, column, label);
        return;
    }
    // Numbers are given to the new item: a later setData() would keep the text, which
    // compares equal to the number, and the column would sort as text.
    QTableWidgetItem *cell;
    if (key == QLatin1String("feecount"))
        cell = TaskTable::item(value, TaskTable::toInt(value));
    else if (key == QLatin1String("settlefee") || key == QLatin1String("giftfee"))
        cell = TaskTable::item(value, TaskTable::toReal(value));
    else
        cell = TaskTable::item(value);
    if (key == QLatin1String("taskid")) {
        cell->setData(Qt::DisplayRole, QString());
        cell->setToolTip(QString());
        cell->setCheckState(Qt::Unchecked);
    }
    table->setItem(row, column, cell);
}

// Downloads ---------------------------------------------------------------------------------

void FormWoolFinished::on_tableWidget_cellDoubleClicked(int row, int column)
{
    Q_UNUSED(column)
    const QString taskId = TaskTable::userText(ui->tableWidget, row, TaskIdColumn);
    if (taskId.isEmpty()) {
        QMessageBox::critical(this, ResultTitle, QStringLiteral("未能获取有效的文件编号！"), QMessageBox::Ok);
        return;
    }
    QPointer<FormWoolFinished> self(this);
    const QString path = askSaveFileName(taskId);
    if (!self || path.isEmpty())
        return;
    setCursor(Qt::WaitCursor);
    downloadTask(taskId, path, true);
    if (self)
        setCursor(Qt::ArrowCursor);
}

void FormWoolFinished::onSingleDownloadClick()
{
    const int row = TaskTable::rowOfWidget(ui->tableWidget, ui->tableWidget->columnCount() - 1, sender());
    if (row >= 0)
        on_tableWidget_cellDoubleClicked(row, 0);
}

QString FormWoolFinished::askSaveFileName(const QString &taskId)
{
    return ResultFiles::chooseSavePath(this, m_moduleName + QLatin1Char('_') + taskId);
}

QString FormWoolFinished::askBatchSaveFileName()
{
    int count = 0;
    QString tail;
    for (int row : TaskTable::tickedRows(ui->tableWidget)) {
        ++count;
        tail += QLatin1Char('_') + ui->tableWidget->item(row, TaskIdColumn)->text();
    }
    if (count == 0)
        return QString();
    return ResultFiles::chooseSavePath(this, m_moduleName + QLatin1Char('_') + QString::number(count) + tail);
}

bool FormWoolFinished::downloadTask(const QString &taskId, const QString &savePath, bool showMessage)
{
    // A task id names the cached copy: one plain piece, or the download fails.
    if (!TempFolder::isPlainName(taskId)) {
        saveFailed(showMessage);
        return false;
    }
    const QString cachePath = KOVDataBase::getWoolCachePath(taskId);
    if (!cachePath.isEmpty() && QFile::exists(cachePath))
        return copyFromCache(savePath, cachePath, showMessage);
    return downloadFromServer(savePath, taskId, showMessage);
}

bool FormWoolFinished::copyFromCache(const QString &savePath, const QString &cachePath, bool showMessage)
{
    // The user confirmed replacing the file in the save dialog.
    if (!ResultFiles::copyReplacing(cachePath, savePath)) {
        saveFailed(showMessage);
        return false;
    }
    if (showMessage)
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("下载成功！"), QMessageBox::Ok);
    return true;
}

bool FormWoolFinished::downloadFromServer(const QString &savePath, const QString &taskId, bool showMessage)
{
    QPointer<FormWoolFinished> self(this);
    const QString text = m_woolLink->DlfhymResultFile(
        taskId, m_accountInfo.value(QLatin1String(WoolConstants::SsoHashKey)));
    // Destroyed during the call: the destructor cancelled it.
    if (!self)
        return false;
    const wool::RespDlFhymResultFile reply(text);
    if (reply.getRtnCode() != 1) {
        if (showMessage)
            QMessageBox::critical(this, ResultTitle, reply.getRtnMemo(), QMessageBox::Ok);
        return false;
    }
    const QByteArray content = QByteArray::fromBase64(reply.getFileContent().toLatin1());
    if (!ResultFiles::writeFile(savePath, content)) {
        saveFailed(showMessage);
        return false;
    }
    const QString cached = copyToCache(savePath, taskId);
    if (cached.isEmpty()) {
        saveFailed(showMessage);
        return false;
    }
    KOVDataBase::updateWoolCachePath(taskId, cached);
    if (showMessage)
        QMessageBox::information(this, ResultTitle, QStringLiteral("单子下载成功"), QMessageBox::Ok);
    return true;
}

QString FormWoolFinished::copyToCache(const QString &filePath, const QString &taskId)
{
    const QString folder = ResultFiles::cacheFolder(
        QLatin1String(kCacheModule), m_accountInfo.value(QLatin1String(WoolConstants::UserCodeKey)));
    return ResultFiles::saveToCache(filePath, folder, taskId);
}

void FormWoolFinished::saveFailed(bool showMessage)
{
    if (showMessage)
        QMessageBox::critical(this, ResultTitle, QStringLiteral("文件保存失败！"), QMessageBox::Ok);
}

void FormWoolFinished::on_pushButtonDownload_clicked()
{
    if (!checkUserState())
        return;
    QStringList taskIds;
    for (int row : TaskTable::tickedRows(ui->tableWidget))
        taskIds << TaskTable::userText(ui->tableWidget, row, TaskIdColumn);
    if (taskIds.isEmpty()) {
        TaskTable::refuse(this, QStringLiteral("请选择要下载的数据！"));
        return;
    }
    QPointer<FormWoolFinished> self(this);
    const QString path = askBatchSaveFileName();
    if (!self || path.isEmpty())
        return;
    // A folder of this download's own, in the private temporary folder.
    QTemporaryDir folder(TempFolder::path() + QStringLiteral("/halvane-XXXXXX"));
    if (!folder.isValid()) {
        QMessageBox::critical(this, ResultTitle, QStringLiteral("检测结果文件下载失败！"), QMessageBox::Ok);
        return;
    }
    ui->pushButtonDownload->setEnabled(false);
    setCursor(Qt::WaitCursor);
    QStringList files;
    for (const QString &taskId : qAsConst(taskIds)) {
        // A task id names a file: one plain piece, or the task is left out.
        if (!TempFolder::isPlainName(taskId))
            continue;
        const QString file = folder.path() + QLatin1Char('/') + taskId + QStringLiteral(".zip");
        if (downloadTask(taskId, file, false))
            files << file;
        if (!self)
            return;
    }
    setCursor(Qt::ArrowCursor);
    if (files.isEmpty()) {
        QMessageBox::critical(this, ResultTitle, QStringLiteral("检测结果文件下载失败！"), QMessageBox::Ok);
    } else if (ResultFiles::archive(path, files)) {
        QMessageBox::information(this, ResultTitle,
                                 QStringLiteral("您选择%1个文件，%2个文件下载成功！")
                                     .arg(taskIds.size())
                                     .arg(files.size()),
                                 QMessageBox::Ok);
        KOVDataBase::updateExportDir(QFileInfo(path).absolutePath());
    } else {
        QMessageBox::critical(this, ResultTitle, QStringLiteral("检测结果文件下载失败！"), QMessageBox::Ok);
    }
    ui->pushButtonDownload->setEnabled(true);
}
