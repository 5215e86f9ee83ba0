#include "FormBzjcFinished.h"
#include "ui_FormBzjcFinished.h"

#include "constants.h"

#include <shared/numcheck/AccountState.h>
#include <shared/numcheck/ResultFiles.h>
#include <shared/numcheck/TaskTable.h>

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <numchk-client/NumChkLink.h>
#include <numchk-client/RespDlResultFile.h>

#include <QDebug>
#include <QFile>
#include <QMessageBox>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegExp>
#include <QTemporaryDir>

using numcheckshared::AccountState;
using numcheckshared::ResultFiles;
using numcheckshared::TaskTable;

namespace {
constexpr int BatchColumn = 0;
constexpr int ReleaseColumn = 2;
constexpr int StatisticsColumn = 4;
constexpr int StripWidth = 650;
const QString ResultTitle = QStringLiteral("结果");
} // namespace

FormBzjcFinished::FormBzjcFinished(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormBzjcFinished)
{
    ui->setupUi(this);
    initVariables();
    initUI();
    showNoData(ui->tableWidget);
    clearResultStatistics();
}

FormBzjcFinished::~FormBzjcFinished()
{
    m_numChk->abort();
    m_movie->stop();
    delete m_movie;
    delete m_numChk;
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormBzjcFinished Destroyed."));
}

void FormBzjcFinished::initVariables()
{
    m_movie = new QMovie(QStringLiteral(":/fetchfromserver.gif"));
    m_movie->start();
    m_keys = QStringList{QStringLiteral("batchid"),    QStringLiteral("isdeliver"),  QStringLiteral("ispass"),
                         QStringLiteral("detail"),     QStringLiteral("resulttj"),   QStringLiteral("submittime"),
                         QStringLiteral("finishtime"), QStringLiteral("finishcount"), QStringLiteral("settlefee"),
                         QStringLiteral("giftfee")};
    m_headers = QStringList{QString(),
                            QStringLiteral("状态"),
                            QStringLiteral("是否放行"),
                            QStringLiteral("原始文件"),
                            QStringLiteral("详细统计"),
                            QStringLiteral("提交时间"),
                            QStringLiteral("完成时间"),
                            QStringLiteral("已检测"),
                            QStringLiteral("费用"),
                            QStringLiteral("赠送消耗"),
                            QStringLiteral("下载")};
    m_accountState = AccountState::NotSignedOn;
    m_clientID.clear();
    m_numChk = new numchk::NumChkLink(QString(), QString());
}

void FormBzjcFinished::initUI()
{
    TaskTable::setUp(ui->tableWidget, m_headers, {20, 30, 0, 110, 0, 140, 140, 73, 61, 60, 40});

    ui->widgetExactCheck->setProperty("class", QStringLiteral("lowframe2"));
    // Line order of the statistics text; picture: band of the bar picture and column of the
    // sample picture that colour the category.
    m_categories = {
        {ui->labelBarKong, ui->labelSampleKong, ui->labelKong, QStringLiteral("空号"), 3},
        {ui->labelBarTing, ui->labelSampleTing, ui->labelTing, QStringLiteral("停机"), 4},
        {ui->labelBarGuan, ui->labelSampleGuan, ui->labelGuan, QStringLiteral("关机"), 5},
        {ui->labelBarHrxz, ui->labelSampleHrxz, ui->labelHrxz, QStringLiteral("呼入限制"), 6},
        {ui->labelBarWfjt, ui->labelSampleWfjt, ui->labelWfjt, QStringLiteral("无法接通"), 7},
        {ui->labelBarLdtx, ui->labelSampleLdtx, ui->labelLdtx, QStringLiteral("来电提醒"), 8},
        {ui->labelBarShiHao, ui->labelSampleShiHao, ui->labelShiHao, QStringLiteral("实号"), 2},
        {ui->labelBarQwld, ui->labelSampleQwdr, ui->labelQwld, QStringLiteral("请勿来电"), 0},
        {ui->labelBarLaji, ui->labelSampleLaji, ui->labelLaji, QStringLiteral("垃圾号码"), 1},
        {ui->labelBarOther, ui->labelSampleOther, ui->labelOther, QStringLiteral("其他"), 9},
    };
    const QPixmap bands(QStringLiteral(":/exact_result_bg.jpg"));
    const QPixmap columns(QStringLiteral(":/sample_small.jpg"));
    const int bandHeight = bands.height() / 10;
    const int columnWidth = columns.width() / 10;
    for (const Category &category : qAsConst(m_categories)) {
        category.bar->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        category.bar->setPixmap(bands.copy(0, category.picture * bandHeight, bands.width(), bandHeight));
        category.sample->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        category.sample->setPixmap(columns.copy(category.picture * columnWidth, 0, columnWidth, columns.height()));
    }
}

void FormBzjcFinished::setClientID(QString clientID)
{
    m_clientID = clientID;
}

void FormBzjcFinished::setClientName(QString name)
{
    m_clientName = name;
}

void FormBzjcFinished::setHost(QString host, QString port)
{
    m_host = host;
    m_port = port;
    m_numChk->setHost(host, port);
}

void FormBzjcFinished::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    m_accountState = AccountState::fromMap(info);
    if (m_accountState == AccountState::Usable) {
        showLoading(ui->tableWidget);
        return;
    }
    showNoData(ui->tableWidget);
    clearResultStatistics();
}

QString FormBzjcFinished::currentFilter(bool *chosen) const
{
    *chosen = true;
    if (ui->radioButtonAll->isChecked())
        return QString();
    if (ui->radioButtonUndown->isChecked())
        return QStringLiteral("0");
    if (ui->radioButtonDown->isChecked())
        return QStringLiteral("1");
    *chosen = false;
    return QString();
}

void FormBzjcFinished::onDataUpdated()
{
    bool chosen = false;
    const QString filter = currentFilter(&chosen);
    if (chosen)
        refreshTasks(filter);
}

void FormBzjcFinished::on_radioButtonAll_clicked()
{
    if (!checkServiceState(m_accountState))
        return;
    onDataUpdated();
}

void FormBzjcFinished::on_radioButtonUndown_clicked()
{
    if (checkServiceState(m_accountState))
        on_radioButtonAll_clicked();
}

void FormBzjcFinished::on_radioButtonDown_clicked()
{
    if (checkServiceState(m_accountState))
        on_radioButtonAll_clicked();
}

void FormBzjcFinished::on_checkBoxAll_clicked()
{
    TaskTable::tickAll(ui->tableWidget, ui->checkBoxAll->checkState());
}

void FormBzjcFinished::on_tableWidget_cellClicked(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    showResultStatistics(TaskTable::userText(ui->tableWidget, row, StatisticsColumn));
}

void FormBzjcFinished::refreshTasks(const QString &isdeliver)
{
    const QMultiMap<QString, QString> rows = KOVDataBase::getBzjcCheckFinishInfos(
        m_accountInfo.value(QStringLiteral("usercode")), m_clientID, isdeliver);
    if (rows.isEmpty()) {
        showNoData(ui->tableWidget);
        clearResultStatistics();
        return;
    }
    const TaskTable::Marks marks = TaskTable::remember(ui->tableWidget, BatchColumn);
    fillTable(ui->tableWidget, m_keys, rows, TaskTable::rowCount(rows));
    // Ticks come back also when no row was selected before.
    const int selected = TaskTable::restore(ui->tableWidget, BatchColumn, marks, true);
    if (selected >= 0)
        on_tableWidget_cellClicked(selected, 0);
}

void FormBzjcFinished::fillTable(QTableWidget *table, const QStringList &keys,
                                 const QMultiMap<QString, QString> &rows, int rowCount)
{
    showNoData(table);
    if (rowCount == 0)
        return;
    TaskTable::beginFill(table, rowCount);
    for (int i = 0; i < rowCount; ++i) {
        const QMap<QString, QString> rowMap = TaskTable::record(rows, keys, i);
        for (int column = 0; column < keys.size(); ++column)
            setCellItem(table, i, column, keys.at(column), rowMap.value(keys.at(column)), rowMap);
        auto *button = new QPushButton;
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("class", QStringLiteral("imagebutton"));
        connect(button, &QPushButton::clicked, this, &FormBzjcFinished::onSingleDownloadClick);
        table->setCellWidget(i, table->columnCount() - 1, button);
    }
    TaskTable::endFill(table);
}

void FormBzjcFinished::setCellItem(QTableWidget *table, int row, int column, const QString &key,
                                   const QString &value, const QMap<QString, QString> &rowMap)
{
    if (key == QLatin1String("isdeliver")) {
        auto *label = new QLabel;
        label->setAlignment(Qt::AlignCenter);
        label->setProperty("value", value);
        if (value == QLatin1String("1")) {
            label->setPixmap(QPixmap(QStringLiteral(":/task_ok.png")));
            label->setToolTip(QStringLiteral("已下载"));
        } else if (value == QLatin1String("0") && rowMap.value(QStringLiteral("ispass")) == QLatin1String("0")) {
            label->setPixmap(QPixmap(QStringLiteral(":/task_nopass.png")));
            label->setToolTip(QStringLiteral("未放行"));
        } else if (value == QLatin1String("0")) {
            label->setPixmap(QPixmap(QStringLiteral(":/todown.png")));
            label->setToolTip(QStringLiteral("未下载"));
        }
        table->setCellWidget(row, column, label);
        return;
    }
    QTableWidgetItem *cell = TaskTable::item(value);
    if (key == QLatin1String("batchid")) {
        cell->setData(Qt::DisplayRole, QString());
        cell->setToolTip(QString());
        cell->setCheckState(Qt::Unchecked);
    } else if (key == QLatin1String("detail")) {
        cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const QStringList lines = value.split(QStringLiteral("\r\n"));
        if (lines.size() >= 5) {
            const QStringList parts = lines.at(4).split(QStringLiteral("："));
            cell->setData(Qt::DisplayRole, parts.value(1));
        }
    } else if (key == QLatin1String("finishcount")) {
        const int number = TaskTable::toInt(value);
        cell->setData(Qt::DisplayRole, number);
        cell->setToolTip(QString::number(number));
    } else if (key == QLatin1String("settlefee") || key == QLatin1String("giftfee")) {
        const double number = TaskTable::toReal(value);
        cell->setData(Qt::DisplayRole, number);
        cell->setToolTip(QString::number(number));
    }
    table->setItem(row, column, cell);
}

void FormBzjcFinished::showNoData(QTableWidget *table)
{
    TaskTable::showPlaceholder(table, 8, 4, 6, QStringLiteral("暂无信息"), Qt::AlignLeft | Qt::AlignVCenter);
}

void FormBzjcFinished::showLoading(QTableWidget *table)
{
    TaskTable::showLoading(table, 8, 4, 6, QStringLiteral("正在读取..."), Qt::AlignLeft | Qt::AlignVCenter,
                           m_movie, 5, Qt::AlignRight | Qt::AlignVCenter);
}

bool FormBzjcFinished::checkServiceState(int state)
{
    return AccountState::admit(state, this);
}

void FormBzjcFinished::showResultStatistics(const QString &resulttj)
{
    const QStringList lines = resulttj.split(QStringLiteral("\r\n"));
    qDebug().noquote() << lines.size() << lines;
    if (lines.size() != m_categories.size()) {
        clearResultStatistics();
        return;
    }
    const QRegExp share(QStringLiteral("\\((.+)\\)"));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        QString percent = QStringLiteral("0");
        const int at = share.indexIn(line, 0);
        if (at > 0)
            percent = share.cap(1).remove(QLatin1Char('%'));
        const Category &category = m_categories.at(i);
        category.text->setText(line);
        // A share over 100 % is bad data: the bar stays inside the strip.
        const int width = int(percent.toDouble() * StripWidth / 100);
        category.bar->setFixedWidth(qBound(0, width, StripWidth));
    }
}

void FormBzjcFinished::clearResultStatistics()
{
    for (const Category &category : qAsConst(m_categories)) {
        category.text->setText(category.defaultText);
        category.bar->setFixedWidth(0);
    }
}

// Downloads ---------------------------------------------------------------------------------

void FormBzjcFinished::on_tableWidget_cellDoubleClicked(int row, int column)
{
    Q_UNUSED(column)
    const QString batchId = TaskTable::userText(ui->tableWidget, row, BatchColumn);
    const QString release = TaskTable::userText(ui->tableWidget, row, ReleaseColumn);
    if (batchId.isEmpty()) {
        QMessageBox::critical(this, ResultTitle, QStringLiteral("未能获取有效的文件编号！"), QMessageBox::Ok);
        return;
    }
    if (release != QLatin1String("1")) {
        QMessageBox::critical(this, ResultTitle, QStringLiteral("单子还未放行！"), QMessageBox::Ok);
        return;
    }
    QPointer<FormBzjcFinished> self(this);
    const QString path = chooseSavePath(batchId);
    if (!self || path.isEmpty())
        return;
    setCursor(Qt::WaitCursor);
    fetchResultFile(batchId, path, true);
    if (self)
        setCursor(Qt::ArrowCursor);
}

void FormBzjcFinished::onSingleDownloadClick()
{
    const int row = TaskTable::rowOfWidget(ui->tableWidget, ui->tableWidget->columnCount() - 1, sender());
    if (row >= 0)
        on_tableWidget_cellDoubleClicked(row, 0);
}

QString FormBzjcFinished::chooseSavePath(const QString &batchId)
{
    return ResultFiles::chooseSavePath(this, m_clientName + QLatin1Char('_') + batchId);
}

QString FormBzjcFinished::chooseBatchSavePath()
{
    int count = 0;
    QString ids;
    QString refused;
    for (int row : TaskTable::tickedRows(ui->tableWidget)) {
        const QString batchId = TaskTable::userText(ui->tableWidget, row, BatchColumn);
        ++count;
        ids += QLatin1Char('_') + batchId;
        if (ui->tableWidget->item(row, ReleaseColumn)
            && TaskTable::userText(ui->tableWidget, row, ReleaseColumn) != QLatin1String("1"))
            refused += batchId + QLatin1Char(' ');
    }
    if (count == 0)
        return QString();
    if (!refused.isEmpty()) {
        TaskTable::refuse(this, QStringLiteral("您选择的单子") + refused
                                    + QStringLiteral("现在还没有放行，暂时无法下载，请稍候再试!"));
        return QString();
    }
    return ResultFiles::chooseSavePath(this, m_clientName + QLatin1Char('_') + QString::number(count) + ids);
}

bool FormBzjcFinished::fetchResultFile(const QString &batchId, const QString &savePath, bool showMessage)
{
    const QString cached = KOVDataBase::getBzjcCachePath(batchId);
    if (!cached.isEmpty() && QFile::exists(cached))
        return copyCachedResult(savePath, cached, showMessage);
    return downloadResultFile(savePath, batchId, showMessage);
}

void FormBzjcFinished::saveFailed(bool showMessage)
{
    if (showMessage)
        QMessageBox::critical(this, ResultTitle, QStringLiteral("文件保存失败！"), QMessageBox::Ok);
}

bool FormBzjcFinished::copyCachedResult(const QString &savePath, const QString &cachedPath, bool showMessage)
{
    // The user confirmed replacing the file in the save dialog.
    if (!ResultFiles::copyReplacing(cachedPath, savePath)) {
        saveFailed(showMessage);
        return false;
    }
    if (showMessage)
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("下载成功！"), QMessageBox::Ok);
    return true;
}

bool FormBzjcFinished::downloadResultFile(const QString &savePath, const QString &batchId, bool showMessage)
{
    QPointer<FormBzjcFinished> self(this);
    const QString text = m_numChk->dlResultFile(batchId, m_accountInfo.value(QStringLiteral("userhash")));
    if (!self)
        return false;
    const numchk::RespDlResultFile reply(text);
    if (reply.getRtnCode() != 2) {
        if (showMessage)
            QMessageBox::critical(this, ResultTitle, reply.getRtnMemo(), QMessageBox::Ok);
        return false;
    }
    const QByteArray content = QByteArray::fromBase64(reply.getFileContent().toLatin1());
    if (!ResultFiles::writeFile(savePath, content)) {
        saveFailed(showMessage);
        return false;
    }
    KOVDataBase::updateBzjcCachePath(batchId, saveToCache(savePath, batchId));
    if (showMessage)
        QMessageBox::information(this, ResultTitle, QStringLiteral("单子下载成功"), QMessageBox::Ok);
    return true;
}

QString FormBzjcFinished::saveToCache(const QString &savePath, const QString &batchId)
{
    const QString folder = ResultFiles::cacheFolder(QLatin1String(NumCheckConstants::ModuleId),
                                                    m_accountInfo.value(QStringLiteral("usercode")));
    return ResultFiles::saveToCache(savePath, folder, batchId);
}

bool FormBzjcFinished::archiveFiles(const QString &archivePath, const QStringList &files)
{
    return ResultFiles::archive(archivePath, files);
}

void FormBzjcFinished::on_pushButtonDownload_clicked()
{
    if (!checkServiceState(m_accountState))
        return;
    QStringList batchIds;
    for (int row : TaskTable::tickedRows(ui->tableWidget))
        batchIds << TaskTable::userText(ui->tableWidget, row, BatchColumn);
    if (batchIds.isEmpty()) {
        TaskTable::refuse(this, QStringLiteral("请选择要下载的数据！"));
        return;
    }
    QPointer<FormBzjcFinished> self(this);
    const QString path = chooseBatchSavePath();
    if (!self || path.isEmpty())
        return;
    // A folder of this download's own: two providers' batch ids may coincide.
    QTemporaryDir folder(TempFolder::path() + QStringLiteral("/halvane-XXXXXX"));
    if (!folder.isValid()) {
        QMessageBox::critical(this, ResultTitle, QStringLiteral("检测结果文件下载失败！"), QMessageBox::Ok);
        return;
    }
    ui->pushButtonDownload->setEnabled(false);
    setCursor(Qt::WaitCursor);
    QStringList files;
    for (const QString &batchId : qAsConst(batchIds)) {
        // A server's batch id names a file: one plain piece or the batch is skipped.
        if (!TempFolder::isPlainName(batchId))
            continue;
        const QString file = folder.path() + QLatin1Char('/') + batchId + QStringLiteral(".zip");
        QFile::remove(file);
        if (fetchResultFile(batchId, file, false))
            files << file;
        if (!self)
            return;
    }
    setCursor(Qt::ArrowCursor);
    if (files.isEmpty()) {
        QMessageBox::critical(this, ResultTitle, QStringLiteral("检测结果文件下载失败！"), QMessageBox::Ok);
    } else if (archiveFiles(path, files)) {
        QMessageBox::information(this, ResultTitle,
                                 QStringLiteral("您选择%1个文件，%2个文件下载成功！")
                                     .arg(batchIds.size())
                                     .arg(files.size()),
                                 QMessageBox::Ok);
    } else {
        QMessageBox::critical(this, ResultTitle, QStringLiteral("检测结果文件下载失败！"), QMessageBox::Ok);
    }
    ui->pushButtonDownload->setEnabled(true);
}
