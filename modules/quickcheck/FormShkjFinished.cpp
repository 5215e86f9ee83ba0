#include "FormShkjFinished.h"
#include "ui_FormShkjFinished.h"

#include "DialogSubmit.h"
#include "ShkjFiles_p.h"
#include "constants.h"

#include <shared/checktabs/ResultFiles.h>
#include <shared/checktabs/UploadCells.h>
#include <shared/common/TaskTable.h>

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <page/Account.h>
#include <database/RowMapReader.h>
#include <database/ShkjDB.h>
#include <database/TempFolder.h>
#include <shared/common/AccountState.h>
#include <shared/common/ListDigest.h>
#include <shared/common/ModalDialog.h>
#include <shared/common/ModalFileDialog.h>
#include <shared/common/RowButtons.h>
#include <shared/common/RowsInView.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/StartFolder.h>
#include <shared/quickcheck/DialogSubmitResponseDetail.h>
#include <shared/quickcheck/PaidDownload.h>
#include <vorn-client/RespDlShkjResultFile.h>
#include <vorn-client/VornLink2.h>

#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

using namespace RiddleConstants;

namespace {

using checktabs::ResultFiles;

constexpr int kPlaceholderRows = 10;
// Sorting stays on while a placeholder shows.
constexpr TaskTable::Sorting kSorting{true};
constexpr int kBarWidth = 500;

enum Column {
    IdColumn = 0,
    StateColumn = 1,
    TotalColumn = 4,
    RealColumn = 5,
    ViewColumn = 8,
    QuickStatColumn = 9,
    QuickListColumn = 10,
    ForecastStatColumn = 11,
    ForecastListColumn = 12,
    QueryCodeColumn = 13
};

// A record's deal status, on its id item: its label is made when the row comes into view.
constexpr int StateRole = Qt::UserRole + 1;

QString displayText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

// A time as the service writes it ("yyyy-MM-dd hh:mm:ss"), read by hand as a clock time without
// a time zone: a row shows the seconds between two of them, and Qt's parser and local times
// look the zone up each time.
QDateTime clockTime(const QString &text)
{
    const QLatin1String shape("0000-00-00 00:00:00");
    if (text.size() != shape.size())
        return QDateTime();
    for (int i = 0; i < shape.size(); ++i) {
        const bool digit = text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
        if (shape.at(i) == QLatin1Char('0') ? !digit : text.at(i) != shape.at(i))
            return QDateTime();
    }
    const auto number = [&text](int at, int length) { return text.midRef(at, length).toInt(); };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

int barWidth(double width)
{
    return qBound(0, static_cast<int>(width), kBarWidth);
}

} // namespace

FormShkjFinished::FormShkjFinished(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormShkjFinished)
{
    ui->setupUi(this);
    initVariables();
    initTable();
    showNoData(ui->tableWidget);
}

FormShkjFinished::~FormShkjFinished()
{
    // The table goes with the widget's children, after this part: no row may come into view then.
    delete m_rowsInView;
    m_loading->stop();
    delete m_loading;
    m_working->stop();
    delete m_working;
    m_vornLink->abort();
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormShkjFinished Destroyed."));
}

void FormShkjFinished::initVariables()
{
    m_working = new QMovie(QStringLiteral(":/working.gif"));
    m_working->start();
    m_loading = new QMovie(QStringLiteral(":/fetchfromserver.gif"));
    m_loading->start();
    m_uploadKeys = QStringList{"fileid", "uploadstate", "filename", "memo", "hmzs", "shzs", "srvrtime",
                               "percent", "opt", "filepath", "rtnmsg", "rtndetail", "optstatus"};
    m_taskKeys = QStringList{"ltfid", "dealstatus", "detail", "memo", "hmzs", "shzs", "inserttime",
                             "finishtime", "opt", "ltf_tj", "ltf_list", "forecast_tj", "forecast_list", "uqrycode"};
    m_headers = QStringList{"", "状态", "原始文件", "备注信息", "号码总数", "实号总数", "提交时间",
                            "耗时(秒)", "操作", "实时快检统计", "实时快检列表", "预检统计", "预检列表", "uqrycode"};
    m_serviceState = AccountState::NotSignedOn;
    m_currentRecordId.clear();
    m_currentQueryCode.clear();
    m_vornLink.reset(new vorn::VornLink2(KOVDataBase::getVornHost(), QLatin1String(VornPort)));
}

void FormShkjFinished::initTable()
{
    // The time column also holds the upload bars: 74 px holds "上传：100%".
    TaskTable::setUp(ui->tableWidget, m_headers, {20, 30, 160, 95, 65, 65, 125, 74, 54, 0, 0, 0, 0, 0}, IdColumn);
    m_rowsInView = new RowsInView(ui->tableWidget, [this](int row) { return makeRecordWidgets(row); });
    initResultPanel();
}

void FormShkjFinished::showNoData(QTableWidget *table)
{
    m_shown.clear();
    TaskTable::showPlaceholder(table, kPlaceholderRows, 5, 4, QStringLiteral("暂无信息"),
                               Qt::AlignRight | Qt::AlignVCenter, kSorting);
}

void FormShkjFinished::showLoading(QTableWidget *table)
{
    m_shown.clear();
    TaskTable::showLoading(table, kPlaceholderRows, 5, 4, QStringLiteral("正在读取..."),
                           Qt::AlignRight | Qt::AlignVCenter, m_loading, 3, Qt::AlignCenter, kSorting);
}

void FormShkjFinished::appendRows(QTableWidget *table, int rows)
{
    if (table->rowCount() == 0) {
        table->setRowCount(rows);
        return;
    }
    for (int i = 0; i < rows; ++i)
        table->insertRow(table->rowCount());
}

void FormShkjFinished::setAccountInfo(QMap<QString, QString> accountInfo)
{
    // A download still waiting was made for the account that goes now.
    if (Account::fromMap(accountInfo).ssoHash() != Account::fromMap(m_accountInfo).ssoHash())
        m_vornLink->abort();
    m_accountInfo = accountInfo;
    if (!Account::fromMap(m_accountInfo).ssoHash().isEmpty()) {
        m_serviceState = AccountState::Usable;
        showLoading(ui->tableWidget);
    } else {
        m_serviceState = AccountState::NotSignedOn;
        showNoData(ui->tableWidget);
        resetResultStatistics();
    }
}

QString FormShkjFinished::filterStatus() const
{
    if (ui->radioButtonAll->isChecked())
        return QString();
    if (ui->radioButtonUndownoad->isChecked())
        return QStringLiteral("2");
    if (ui->radioButtonDownload->isChecked())
        return QStringLiteral("3");
    return QStringLiteral("0");
}

void FormShkjFinished::onDataUpdated()
{
    refreshTasks(filterStatus());
}

void FormShkjFinished::on_radioButtonAll_clicked()
{
    if (AccountState::admit(m_serviceState, this))
        refreshTasks(filterStatus());
}

// One check each: the filter buttons share the refresh, not the check.
void FormShkjFinished::on_radioButtonUndownoad_clicked()
{
    on_radioButtonAll_clicked();
}

void FormShkjFinished::on_radioButtonDownload_clicked()
{
    on_radioButtonAll_clicked();
}

void FormShkjFinished::on_radioButtonOther_clicked()
{
    on_radioButtonAll_clicked();
}

void FormShkjFinished::refreshTasks(const QString &status)
{
    QTableWidget *table = ui->tableWidget;
    const QString userCode = Account::fromMap(m_accountInfo).userCode();
    const QMultiMap<QString, QString> uploads =
        KOVDataBase::getAllUpload(QLatin1String(ModuleId), QString(QLatin1String(ClientId)), userCode);
    const QMultiMap<QString, QString> records = ShkjDB::getShkjCheckInfos(userCode, status);
    if (uploads.isEmpty() && records.isEmpty()) {
        showNoData(table);
        resetResultStatistics();
        return;
    }
    ListDigest digest;
    digest.add(status);
    digest.add(uploads);
    digest.add(records);
    const QByteArray shown = digest.result();
    // The same uploads and records as shown: the rows, their widgets and the user's place stay.
    if (shown == m_shown)
        return;
    const TaskTable::Marks marks = TaskTable::remember(table, IdColumn);
    // Filled unsorted, so that no row moves while its cells are set; sorted afterwards.
    TaskTable::beginFill(table, 0);
    if ((status.isEmpty() || status == QLatin1String("0")) && !uploads.isEmpty())
        fillUploadRows(table, m_uploadKeys, uploads, RowMapReader::rowCount(uploads));
    QString firstRecord;
    if (!records.isEmpty())
        firstRecord = fillTaskRows(table, m_taskKeys, records, RowMapReader::rowCount(records));
    else
        resetResultStatistics();
    TaskTable::endFill(table);
    m_shown = shown;
    keepChosenTask(marks, firstRecord);
    ui->checkBox->setChecked(false);
}

void FormShkjFinished::keepChosenTask(const TaskTable::Marks &marks, const QString &firstRecord)
{
    // The ticks and the selection stay by task. The chosen task stays current, its statistics
    // read anew, while it is listed; once it is gone (or before one was chosen) the first record
    // row becomes the current record, selected and ticked.
    QTableWidget *table = ui->tableWidget;
    TaskTable::restore(table, IdColumn, marks, {false, false});
    int chosen = -1;
    int first = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString id = TaskTable::userText(table, row, IdColumn);
        if (!m_currentRecordId.isEmpty() && id == m_currentRecordId)
            chosen = row;
        if (first < 0 && !firstRecord.isEmpty() && table->item(row, QueryCodeColumn) && id == firstRecord)
            first = row;
    }
    if (chosen >= 0) {
        on_tableWidget_cellClicked(chosen, 2);
        return;
    }
    if (first < 0)
        return;
    on_tableWidget_cellClicked(first, 2);
    table->selectRow(first);
    table->item(first, IdColumn)->setCheckState(Qt::Checked);
    TaskTable::keepInView(table, IdColumn, marks);
}

void FormShkjFinished::fillUploadRows(QTableWidget *table, const QStringList &keys,
                                      const QMultiMap<QString, QString> &rows, int rowCount)
{
    if (rowCount == 0)
        return;
    const int first = table->rowCount();
    appendRows(table, rowCount);
    table->setEnabled(true);
    const RowMapReader reader(rows);
    for (int i = 0; i < rowCount; ++i) {
        QMap<QString, QString> record;
        for (const QString &key : keys)
            record.insert(key, reader.value(key, i));
        for (int c = 0; c < keys.size(); ++c)
            setUploadCell(table, first + i, c, keys.at(c), reader.value(keys.at(c), i), record);
    }
    for (int i = 0; i < rowCount; ++i)
        addViewButton(table, first + i, true);
}

void FormShkjFinished::setUploadCell(QTableWidget *table, int row, int column, const QString &key,
                                     const QString &value, const QMap<QString, QString> &record)
{
    if (key == QLatin1String("uploadstate")) {
        table->setCellWidget(row, column, checktabs::UploadCells::stateLabel(value.toInt(), m_working));
        return;
    }
    if (key == QLatin1String("percent")) {
        const int state = record.value(QStringLiteral("uploadstate")).toInt();
        table->setCellWidget(row, column,
                              checktabs::UploadCells::progressCell(state, value.toDouble(), XProgressBar::CheckLook::Busy));
        return;
    }
    auto *item = new QTableWidgetItem;
    item->setData(Qt::UserRole, value);
    item->setTextAlignment(Qt::AlignCenter);
    if (key == QLatin1String("fileid")) {
        item->setCheckState(Qt::Unchecked);
    } else {
        item->setData(Qt::DisplayRole, value);
        item->setToolTip(ServerMessage::toolTip(value));
    }
    if (key == QLatin1String("filename")) {
        item->setToolTip(ServerMessage::toolTip(
                QStringLiteral("文件：%1\r\n备注：%2")
                    .arg(record.value(QStringLiteral("filepath")), record.value(QStringLiteral("memo")))));
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    table->setItem(row, column, item);
}

QString FormShkjFinished::fillTaskRows(QTableWidget *table, const QStringList &keys,
                                       const QMultiMap<QString, QString> &rows, int rowCount)
{
    const int first = table->rowCount();
    appendRows(table, rowCount);
    table->setEnabled(true);
    const RowMapReader reader(rows);
    // A cell may read any field of its record; the keys are read off the map once, not per row.
    const QStringList recordKeys = rows.uniqueKeys();
    for (int i = 0; i < rowCount; ++i) {
        const QMap<QString, QString> record = TaskTable::record(reader, recordKeys, i);
        for (int c = 0; c < keys.size(); ++c)
            setTaskCell(table, first + i, c, keys.at(c), reader.value(keys.at(c), i), record);
        table->item(first + i, IdColumn)->setData(StateRole, record.value(QStringLiteral("dealstatus")));
    }
    m_rowsInView->update();
    table->setEnabled(true);
    return reader.value(QStringLiteral("ltfid"), 0);
}

void FormShkjFinished::setTaskCell(QTableWidget *table, int row, int column, const QString &key,
                                   const QString &value, const QMap<QString, QString> &record)
{
    // The status label and the view button come with the row into view (makeRecordWidgets).
    if (key == QLatin1String("dealstatus"))
        return;
    // The display value is set once: an item takes a value equal to the old one after
    // conversion ("1000" and 1000) as no change, so a number column would sort as text.
    QVariant display = value;
    QString toolTip = value;
    QString raw = value;
    Qt::Alignment alignment = Qt::AlignCenter;
    if (key == QLatin1String("ltfid")) {
        display = QString();
        toolTip.clear();
    } else if (key == QLatin1String("detail")) {
        const QStringList parts = value.split(QStringLiteral("\r\n")).first().split(QStringLiteral("："));
        display = parts.size() > 1 ? parts.at(1) : QString();
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (key == QLatin1String("hmzs")) {
        display = value.toInt();
        toolTip = QStringLiteral("点击查看详情");
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (key == QLatin1String("shzs")) {
        const QStringList fields = record.value(QStringLiteral("ltf_list")).split(QLatin1Char(','));
        const int real = fields.size() >= 3 ? fields.at(2).toInt() : 0;
        display = real;
        toolTip = QString::number(real);
        raw = QString::number(real);
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (key == QLatin1String("finishtime")) {
        const QDateTime start = clockTime(record.value(QStringLiteral("inserttime")));
        const QDateTime end = clockTime(value);
        const qint64 seconds = start.isValid() && end.isValid() ? start.msecsTo(end) / 1000 : 0;
        display = seconds;
        toolTip = QString::number(seconds);
    }
    auto *item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, display);
    item->setData(Qt::UserRole, raw);
    item->setToolTip(ServerMessage::toolTip(toolTip));
    item->setTextAlignment(alignment);
    if (key == QLatin1String("ltfid"))
        item->setCheckState(Qt::Unchecked);
    table->setItem(row, column, item);
}

bool FormShkjFinished::makeRecordWidgets(int row)
{
    QTableWidget *table = ui->tableWidget;
    // Queued uploads made their cells when filled; a record has its query code.
    const QTableWidgetItem *id = table->item(row, IdColumn);
    if (!id || !table->item(row, QueryCodeColumn) || table->cellWidget(row, ViewColumn))
        return false;
    const QString value = id->data(StateRole).toString();
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("value", value);
    if (value == QLatin1String("2")) {
        label->setPixmap(QPixmap(QStringLiteral(":/todown.png")));
        label->setToolTip(QStringLiteral("未下载"));
    } else if (value == QLatin1String("3")) {
        label->setPixmap(QPixmap(QStringLiteral(":/task_ok.png")));
        label->setToolTip(QStringLiteral("已下载"));
    }
    table->setCellWidget(row, StateColumn, label);
    addViewButton(table, row, false);
    return true;
}

void FormShkjFinished::addViewButton(QTableWidget *table, int row, bool upload)
{
    QPushButton *button = TaskTable::button(QStringLiteral("查看"));
    if (upload)
        connect(button, &QPushButton::clicked, this, &FormShkjFinished::onPushButtonViewsUploadClicked);
    else
        connect(button, &QPushButton::clicked, this, &FormShkjFinished::onPushButtonViewsFinishedClicked);
    // Uploads without a file path and records without statistics have nothing to show.
    if (TaskTable::userText(table, row, QuickStatColumn).isEmpty())
        button->setEnabled(false);
    RowButtons::place(table, row, ViewColumn, button);
}

void FormShkjFinished::on_tableWidget_cellClicked(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    const QTableWidget *table = ui->tableWidget;
    m_currentRecordId = TaskTable::userText(table, row, IdColumn);
    if (table->item(row, QueryCodeColumn))
        m_currentQueryCode = TaskTable::userText(table, row, QueryCodeColumn);
    const QString blank = QStringLiteral(" ");
    const QStringList statistics{displayText(table, row, QuickStatColumn).remove(blank),
                                 displayText(table, row, ForecastStatColumn).remove(blank)};
    const QStringList lists{displayText(table, row, QuickListColumn).remove(blank),
                            displayText(table, row, ForecastListColumn).remove(blank)};
    showResultStatistics(displayText(table, row, TotalColumn), statistics, lists, QStringLiteral("2"));
}

void FormShkjFinished::on_tableWidget_clicked(const QModelIndex &index)
{
    QTableWidget *table = ui->tableWidget;
    table->selectRow(index.row());
    for (int row = 0; row < table->rowCount(); ++row) {
        if (QTableWidgetItem *item = table->item(row, IdColumn))
            item->setCheckState(row == index.row() ? Qt::Checked : Qt::Unchecked);
    }
    ui->checkBox->setChecked(false);
}

void FormShkjFinished::on_tableWidget_cellDoubleClicked(int, int)
{
    on_pushButtonDownload_clicked();
}

void FormShkjFinished::on_checkBox_clicked()
{
    TaskTable::tickAll(ui->tableWidget, ui->checkBox->isChecked() ? Qt::Checked : Qt::Unchecked);
}

void FormShkjFinished::onPushButtonViewsUploadClicked()
{
    const int row = TaskTable::rowOfWidget(ui->tableWidget, ViewColumn, sender());
    if (row >= 0)
        showRowDetail(row);
}

void FormShkjFinished::showRowDetail(int row)
{
    const QString detail = TaskTable::userText(ui->tableWidget, row, ForecastStatColumn);
    const QString message = TaskTable::userText(ui->tableWidget, row, QuickListColumn);
    if (!detail.isEmpty()) {
        quickcheck::DialogSubmitResponseDetail dialog;
        dialog.setResponse(detail);
        dialog.exec();
    } else if (!message.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), message);
    }
}

void FormShkjFinished::onPushButtonViewsFinishedClicked()
{
    const int row = TaskTable::rowOfWidget(ui->tableWidget, ViewColumn, sender());
    if (row < 0 || !ui->tableWidget->item(row, IdColumn))
        return;
    m_currentRecordId = TaskTable::userText(ui->tableWidget, row, IdColumn);
    showRecordReply(m_currentRecordId);
}

void FormShkjFinished::showRecordReply(const QString &id)
{
    QPointer<FormShkjFinished> guard(this);
    setCursor(Qt::WaitCursor);
    const QString text = ShkjFiles::readRtn(Account::fromMap(m_accountInfo).userCode(), id);
    if (!text.isEmpty()) {
        quickcheck::DialogSubmitResponseDetail dialog;
        dialog.setResponse(text);
        dialog.exec();
    } else {
        ServerMessage::information(this, QStringLiteral("提示"), QStringLiteral("号码已经全部接收!"), QMessageBox::Ok);
    }
    if (guard)
        setCursor(Qt::ArrowCursor);
}

void FormShkjFinished::on_pushButtonDel_clicked()
{
    if (!AccountState::admit(m_serviceState, this))
        return;
    // The ids are taken before the question: a sync refresh under it redraws the rows.
    // Record rows hold their real-number count; upload rows hold none.
    QTableWidget *table = ui->tableWidget;
    const QList<int> ticked = TaskTable::tickedRows(table);
    QStringList records;
    QList<int> uploads;
    for (int row : ticked) {
        const QString id = TaskTable::userText(table, row, IdColumn);
        if (!TaskTable::userText(table, row, RealColumn).isEmpty())
            records << id;
        else
            uploads << id.toInt();
    }
    if (records.isEmpty() && uploads.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("请选择要删除的单子"), QMessageBox::Ok);
        return;
    }
    QPointer<FormShkjFinished> guard(this);
    const auto answer = QMessageBox::question(nullptr, QStringLiteral("确认"), QStringLiteral("您确定要删除吗？"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (!guard || answer != QMessageBox::Yes)
        return;
    for (const QString &id : qAsConst(records))
        ShkjDB::delShkjByID(id);
    for (int fileId : qAsConst(uploads))
        KOVDataBase::deleteFileByFileID(fileId);
    ui->checkBox->setChecked(false);
    on_radioButtonAll_clicked();
}

void FormShkjFinished::on_pushButtonUpload_clicked()
{
    if (!AccountState::admit(m_serviceState, this))
        return;
    QPointer<FormShkjFinished> guard(this);
    ModalDialog<DialogSubmit> dialog(new DialogSubmit(this));
    dialog->setAccountInfo(m_accountInfo);
    const int result = dialog.exec();
    if (guard && result == QDialog::Accepted)
        onDataUpdated();
}

void FormShkjFinished::on_pushButtonDownload_clicked()
{
    if (AccountState::admit(m_serviceState, this))
        downloadTask(m_currentRecordId, m_currentQueryCode);
}

// --- Result panel

void FormShkjFinished::initResultPanel()
{
    ui->widgetQuicikCheck->setProperty("class", QStringLiteral("highframe"));
    // The statistics' names are the service's text.
    ServerMessage::plain({ui->labelValidNum, ui->labelKong, ui->labelTing, ui->labelGuan, ui->labelShiHao});
    ui->widgetExactCheck->setProperty("class", QStringLiteral("lowframe"));

    const QPixmap quick(QStringLiteral(":/quick_result_bg.jpg"));
    const int half = quick.height() / 2;
    ui->labelBarShiHao->setPixmap(quick.copy(0, half, quick.width(), half));
    ui->labelBarWeizhi->setPixmap(quick.copy(0, 0, quick.width(), half));

    const QPixmap forecast(QStringLiteral(":/forcast_result_bg.jpg"));
    const int quarter = forecast.height() / 4;
    QLabel *forecastBars[] = {ui->labelBarShiHao2, ui->labelBarKong, ui->labelBarTing, ui->labelBarGuan};
    for (int i = 0; i < 4; ++i)
        forecastBars[i]->setPixmap(forecast.copy(0, i * quarter, forecast.width(), quarter));

    const QPixmap samples(QStringLiteral(":/sample_small.jpg"));
    const int swatch = samples.width() / 10;
    QLabel *swatches[] = {ui->labelSampleShiHao, ui->labelSampleWeizhi, ui->labelSampleShiHao2,
                          ui->labelSampleKong,   ui->labelSampleTing,   ui->labelSampleGuan};
    for (int i = 0; i < 6; ++i)
        swatches[i]->setPixmap(samples.copy(i * swatch, 0, swatch, samples.height()));

    ui->labelSplitLine->setStyleSheet(QStringLiteral("background:#dadedf"));
    ui->labelSplitLine->setFixedHeight(1);
    for (QLabel *bar : {ui->labelBarShiHao, ui->labelBarWeizhi, ui->labelBarShiHao2, ui->labelBarKong,
                        ui->labelBarTing, ui->labelBarGuan})
        bar->setFixedWidth(0);
}

void FormShkjFinished::resetResultStatistics()
{
    ui->labelShiHao->setText(QStringLiteral("实号"));
    ui->labelKong->setText(QStringLiteral("空号"));
    ui->labelTing->setText(QStringLiteral("停机"));
    ui->labelGuan->setText(QStringLiteral("关机"));
    ui->labelValidNum->setText(QStringLiteral("实号"));
    ui->labelInvalidNum->setText(QStringLiteral("未知"));
    for (QLabel *bar : {ui->labelBarShiHao, ui->labelBarWeizhi, ui->labelBarShiHao2, ui->labelBarKong,
                        ui->labelBarTing, ui->labelBarGuan})
        bar->setFixedWidth(0);
    ui->pushButtonDownload->setEnabled(false);
}

void FormShkjFinished::showResultStatistics(const QString &totalText, const QStringList &statistics,
                                            const QStringList &lists, const QString &status)
{
    const int total = totalText.toInt();
    resetResultStatistics();
    double real = 0;
    double empty = 0;
    double stopped = 0;
    double off = 0;
    double forecastReal = 0;
    if (statistics.size() == 2 && lists.size() == 2) {
        const QStringList quickStats = statistics.at(0).split(QLatin1Char('|'));
        const QStringList quickCounts = lists.at(0).split(QLatin1Char(','));
        if (quickStats.size() == 3 && quickCounts.size() == 3) {
            real = quickCounts.at(2).toInt();
            // Without numbers there is no share to show: the labels keep their reset texts.
            if (total >= 1) {
                const double unknown = total - real;
                ui->labelValidNum->setText(quickStats.at(2));
                ui->labelInvalidNum->setText(QStringLiteral("未知:%1(%2%)")
                                                 .arg(QString::number(unknown))
                                                 .arg(QString::number(unknown * 100 / total, 'f', 2)));
            }
        }
        const QStringList forecastStats = statistics.at(1).split(QLatin1Char('|'));
        const QStringList forecastCounts = lists.at(1).split(QLatin1Char(','));
        if (forecastStats.size() == 5 && forecastCounts.size() == 4) {
            empty = forecastCounts.at(0).toInt();
            stopped = forecastCounts.at(1).toInt();
            off = forecastCounts.at(2).toInt();
            forecastReal = forecastCounts.at(3).toInt();
            ui->labelKong->setText(forecastStats.at(0));
            ui->labelTing->setText(forecastStats.at(1));
            ui->labelGuan->setText(forecastStats.at(2));
            ui->labelShiHao->setText(forecastStats.at(3));
            ui->labelTip->clear();
        } else {
            ui->labelTip->setText(QStringLiteral("<font color=red>数量不足，无法预测。</font>"));
        }
    }
    if (total < 1) {
        ui->labelTip->clear();
    } else {
        ui->labelBarShiHao->setFixedWidth(barWidth(kBarWidth * real / total));
        ui->labelBarWeizhi->setFixedWidth(barWidth((1 - real / total) * kBarWidth));
        ui->labelBarShiHao2->setFixedWidth(barWidth(kBarWidth * forecastReal / total));
        ui->labelBarKong->setFixedWidth(barWidth(kBarWidth * empty / total));
        ui->labelBarTing->setFixedWidth(barWidth(kBarWidth * stopped / total));
        ui->labelBarGuan->setFixedWidth(barWidth(kBarWidth * off / total));
    }
    ui->pushButtonDownload->setEnabled(status == QLatin1String("2") || status == QLatin1String("3"));
}

// --- Download and save

void FormShkjFinished::downloadTask(const QString &recordId, const QString &queryCode)
{
    if (Account::fromMap(m_accountInfo).ssoHash().isEmpty()) {
        AccountState::admit(AccountState::NotSignedOn, this);
        return;
    }
    if (recordId.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("请先选择要下载的任务单！"), QMessageBox::Ok);
        return;
    }
    QString count;
    QString status;
    const QTableWidget *table = ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->item(row, IdColumn) || TaskTable::userText(table, row, IdColumn) != recordId)
            continue;
        count = TaskTable::userText(table, row, RealColumn);
        // A record out of view has its status on its id item alone.
        const QWidget *label = table->cellWidget(row, StateColumn);
        status = label ? label->property("value").toString() : table->item(row, IdColumn)->data(StateRole).toString();
    }
    if (count.isEmpty() || status.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("无法获取下载文件必要的信息！"),
                              QMessageBox::Ok);
        return;
    }
    QPointer<FormShkjFinished> guard(this);
    if (status == QLatin1String("2")) {
        const auto answer = QMessageBox::question(nullptr, QStringLiteral("确认"), QStringLiteral("您确定要下载吗？"),
                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (!guard || answer != QMessageBox::Yes)
            return;
    }
    const QString path = askSavePath(queryCode);
    if (!guard || path.isEmpty())
        return;
    const QString cache = ShkjDB::getShkjCachePath(recordId);
    setCursor(Qt::WaitCursor);
    if (!cache.isEmpty() && QFileInfo(cache).isFile())
        copyCachedResult(path, cache);
    else
        downloadResultFile(path, recordId, status, count);
    if (guard)
        setCursor(Qt::ArrowCursor);
}

QString FormShkjFinished::askSavePath(const QString &queryCode)
{
    const QString folder = StartFolder::forExport();
    // The query code comes from the server: it names the proposed file only as a plain name.
    const QString name = QStringLiteral("实号快检_%1.zip").arg(queryCode);
    const QString proposed = TempFolder::isPlainName(name) ? folder + QLatin1Char('/') + name : folder;
    const QString path = ModalFileDialog::saveFileName(this, QStringLiteral("另存为"), proposed,
                                                       tr("ZIP Files (*.zip)"));
    if (!path.isEmpty())
        StartFolder::rememberExport(QFileInfo(path).absolutePath());
    return path;
}

void FormShkjFinished::downloadResultFile(const QString &path, const QString &recordId, const QString &status,
                                          const QString &count)
{
    QPointer<FormShkjFinished> guard(this);
    const QSharedPointer<vorn::VornLink2> client = m_vornLink;
    const QString hash = Account::fromMap(m_accountInfo).ssoHash();
    // Deleted, or signed off (or on anew), while waiting: nothing more for that account.
    const auto stillWanted = [&] { return guard && hash == Account::fromMap(m_accountInfo).ssoHash(); };
    if (!quickcheck::PaidDownload::admitted(this, *client, QStringLiteral("DlShkjResultFile"),
                                            QStringLiteral("%1,%2").arg(status, count), hash, stillWanted))
        return;
    const vorn::RespDlShkjResultFile reply(client->dlShkjResultFile(recordId, hash));
    if (!stillWanted() || !quickcheck::PaidDownload::received(this, reply))
        return;
    // One record's copy never stands for another's: each has a folder of its own.
    QString cached;
    if (!ResultFiles::saveResult(path, reply.getFileContent(), QLatin1String(ModuleId),
                                 Account::fromMap(m_accountInfo).userCode(), {recordId}, &cached)
        || cached.isEmpty()) {
        saveFailed();
        return;
    }
    ShkjDB::updateShkjCachePath(recordId, cached);
    emit dataDownload();
    if (guard)
        ServerMessage::information(this, QStringLiteral("提示"), QStringLiteral("下载成功！"), QMessageBox::Ok);
}

void FormShkjFinished::copyCachedResult(const QString &path, const QString &cachePath)
{
    // The save dialog asked before a file was replaced.
    if (!ResultFiles::copyReplacing(cachePath, path)) {
        saveFailed();
        return;
    }
    ServerMessage::information(this, QStringLiteral("提示"), QStringLiteral("下载成功！"), QMessageBox::Ok);
}

void FormShkjFinished::saveFailed()
{
    ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("文件保存失败！"), QMessageBox::Ok);
}
