/*
 * Lists the signed-on user's self-selected pack tasks from the local database, filtered by
 * download state, in a sortable multi-select table with a tick column and per-row "view" and
 * "download" buttons. "View" emits rowButtonClicked("FREE", "province-city-period-carrier") for
 * the command panel. A download passes the paid-download admission, fetches the result file from
 * the vorn service, writes it, marks the task status "3" and reloads. Batch download does this for
 * every ticked task into a temporary folder and zips the files. Every step after a modal or
 * blocking call checks that the form still exists and that the sign-on is the one that started it.
 */
#include "FormShkjFree_p.h"
#include "ui_FormShkjFree.h"

#include "ReplyRows_p.h"
#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <database/TempFolder.h>
#include <database/ZxshDB.h>
#include <page/Account.h>
#include <shared/common/AccountState.h>
#include <shared/common/BatchFolder.h>
#include <shared/common/ModalFileDialog.h>
#include <shared/common/RowButtons.h>
#include <shared/common/SaveTarget.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/StartFolder.h>
#include <shared/common/TaskTable.h>
#include <shared/quickcheck/PaidDownload.h>
#include <vorn-client/RespDlZxshResultFile.h>
#include <vorn-client/VornLink2.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QPushButton>

using namespace ZxshConstants;

namespace {

// The enum values are the indexes of Columns, and m_keys is built in that order, so a column
// number also picks its row field.
enum Column { SsidColumn, InsertTimeColumn, ProvinceColumn, CityColumn, UpdateDaysColumn, IspColumn,
              NeedNumColumn, RpNumColumn, StatusColumn, DetailColumn, DownloadColumn };

// Each entry gives the row field key, the header title and a width; fillTaskRow reads the values
// by these keys.
const QList<TaskTable::Column> Columns = {
    {"ssid", "", 20},           {"inserttime", "操作时间", 140}, {"province", "省份", 80},
    {"city", "地区", 80},       {"updatedays", "更新时间", 80},  {"isp", "isp", 0},
    {"neednum", "选择下载量", 0}, {"rpnum", "实际下载量", 80},    {"dealstatus", "状态", 100},
    {"detail", "详情", 45},     {"download", "下载", 45}};

// The table sorts also while a placeholder shows.
constexpr TaskTable::Sorting KeepSorting{true};

const char ZipFilter[] = "ZIP Files (*.zip)";
// At most this many ssids go into a batch archive's name; a longer batch adds "_more".
constexpr int BatchNamedTasks = 10;
// A ticked task inserted more than this many days ago stops the batch.
constexpr int ResultValidDays = 30;

} // namespace

FormShkjFree::FormShkjFree(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormShkjFree)
{
    ui->setupUi(this);
    initVariables();
    initUI();
    // The placeholder stays until setAccountInfo and a load say otherwise.
    showNoData();
}

FormShkjFree::~FormShkjFree()
{
    // The movie is stopped and the pending call aborted before each is deleted.
    m_movie->stop();
    delete m_movie;
    m_vorn->abort();
    delete m_vorn;
    delete ui;
    DebugLine::write(QStringLiteral("\"FormRiddle.FormShkjFree Destroyed.\""));
}

void FormShkjFree::initVariables()
{
    // One running movie serves every loading placeholder.
    m_movie = new QMovie(QStringLiteral(":/fetchfromserver.gif"));
    m_movie->start();
    for (const TaskTable::Column &column : Columns) {
        m_keys << QLatin1String(column.key);
        m_headers << QString::fromUtf8(column.title);
    }
    // Every action gated by AccountState::admit refuses until setAccountInfo finds a sign-on.
    m_serviceState = AccountState::NotSignedOn;
    m_vorn = new vorn::VornLink2(KOVDataBase::getVornHost(), QLatin1String(VornPort));
    // The filter lets TaskTable switch the table's selection mode on the table's events.
    ui->tableWidget->installEventFilter(this);
}

void FormShkjFree::initUI()
{
    QTableWidget *table = ui->tableWidget;
    TaskTable::setUp(table, Columns, SsidColumn);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::MultiSelection);
    table->setSortingEnabled(true);
}

void FormShkjFree::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    // Signed on: the table shows the loading placeholder; rows come with the next loadTasks.
    if (Account::fromMap(info).isSignedOn()) {
        m_serviceState = AccountState::Usable;
        showLoading();
    } else {
        m_serviceState = AccountState::NotSignedOn;
        showNoData();
    }
}

void FormShkjFree::showNoData()
{
    TaskTable::showPlaceholder(ui->tableWidget, 7, 3, 3, QStringLiteral("暂无信息"), Qt::AlignRight | Qt::AlignVCenter,
                               KeepSorting);
}

void FormShkjFree::showLoading()
{
    TaskTable::showLoading(ui->tableWidget, 7, 4, 4, QStringLiteral("正在读取..."), Qt::AlignRight | Qt::AlignVCenter,
                           m_movie, 3, Qt::AlignCenter, KeepSorting);
}

void FormShkjFree::onDataUpdated()
{
    loadTasks();
}

// Maps the download-state radio to the database filter: "0" all, "1" downloaded, "2" not
// downloaded; no radio checked counts as all.
QString FormShkjFree::getIsDown() const
{
    if (ui->radioButtonAll->isChecked())
        return QStringLiteral("0");
    if (ui->radioButtonDown->isChecked())
        return QStringLiteral("1");
    if (ui->radioButtonNoDown->isChecked())
        return QStringLiteral("2");
    return QStringLiteral("0");
}

void FormShkjFree::loadTasks()
{
    // A new load also clears the hint a batch download left.
    ui->batchDlHint->setText(QString());
    const QMultiMap<QString, QString> rows =
        ZxshDB::getShkjZxshTasksByUser(Account::fromMap(m_accountInfo).userCode(), getIsDown());
    // No rows: the placeholder shows and the header tick box keeps its state.
    if (rows.isEmpty()) {
        showNoData();
        return;
    }
    fillTable(rows);
    ui->checkBox->setChecked(false);
}

void FormShkjFree::fillTable(const QMultiMap<QString, QString> &rows)
{
    QTableWidget *table = ui->tableWidget;
    // The ticks and the selection stay by task across a reload (the sync's, every few seconds
    // while a task runs), and so does the sort the user chose: 批量下载 and 删除选中 act on them.
    const TaskTable::Marks marks = TaskTable::remember(table, SsidColumn);
    const int count = RowMapReader::rowCount(rows);
    // Clears the old rows first; with no rows the placeholder remains.
    showNoData();
    if (count == 0)
        return;
    // Filled unsorted, so that each row holds one task's cells.
    const RowMapReader reader(rows);
    TaskTable::beginFill(table, count);
    for (int row = 0; row < count; ++row)
        fillTaskRow(row, TaskTable::record(reader, m_keys, row));
    TaskTable::endFill(table);
    // Ticks and selection come back on the rows whose ssid they had.
    TaskTable::restore(table, SsidColumn, marks, {false});
}

void FormShkjFree::fillTaskRow(int row, const QMap<QString, QString> &values)
{
    QTableWidget *table = ui->tableWidget;
    for (int column = 0; column < m_keys.size(); ++column) {
        const QString &key = m_keys.at(column);
        const QString value = values.value(key);
        // The buttons sit as cell widgets; their slots find the row again by the widget, since
        // sorting moves rows.
        if (column == DetailColumn) {
            QPushButton *button = TaskTable::button(QStringLiteral("查看"), this);
            connect(button, &QPushButton::clicked, this, &FormShkjFree::onButtonClicked);
            RowButtons::place(table, row, column, button);
            continue;
        }
        if (column == DownloadColumn) {
            QPushButton *button = TaskTable::button(QStringLiteral("下载"), this);
            const QString status = values.value(QStringLiteral("dealstatus"));
            // Only tasks with status "2" or "3" can be downloaded.
            button->setEnabled(status == QLatin1String("2") || status == QLatin1String("3"));
            connect(button, &QPushButton::clicked, this, &FormShkjFree::onButtonDownloadClicked);
            RowButtons::place(table, row, column, button);
            continue;
        }
        QString text = value;
        QColor colour;
        if (column == SsidColumn) {
            // The tick cell shows no text; the ssid stays as the cell's value, which userText
            // reads.
            text.clear();
        } else if (column == UpdateDaysColumn) {
            text = ReplyRows::periodText(value);
        } else if (column == NeedNumColumn) {
            // "500" shows as "500条".
            text = QStringLiteral("%1条").arg(value);
        } else if (column == StatusColumn) {
            static const QStringList states = {QStringLiteral("未处理"), QStringLiteral("处理中"),
                                               QStringLiteral("处理完毕"), QStringLiteral("下载完毕"),
                                               QStringLiteral("处理异常"), QStringLiteral("无有效数据")};
            bool isNumber = false;
            const int state = value.toInt(&isNumber);
            // Only one digit inside the list reads as a state: "2" gives states[2], while "12",
            // "-1" or "x" give "未知".
            text = isNumber && value.size() == 1 && state >= 0 && state < states.size() ? states.at(state)
                                                                                         : QStringLiteral("未知");
            if (value == QLatin1String("2"))
                colour = Qt::red;
            else if (value == QLatin1String("3"))
                colour = Qt::blue;
        }
        // The cell keeps the raw value beside the shown text, and taskAt reads that value back.
        QTableWidgetItem *cell = TaskTable::item(value, text);
        if (column == SsidColumn)
            cell->setCheckState(Qt::Unchecked);
        if (colour.isValid())
            cell->setForeground(colour);
        table->setItem(row, column, cell);
    }
}

FormShkjFree::Task FormShkjFree::taskAt(int row) const
{
    const QTableWidget *table = ui->tableWidget;
    Task task;
    task.row = row;
    // Raw values are read, so updateDays and dealStatus are the database strings, not their shown
    // texts.
    task.ssid = TaskTable::userText(table, row, SsidColumn);
    task.insertTime = TaskTable::userText(table, row, InsertTimeColumn);
    task.province = TaskTable::userText(table, row, ProvinceColumn);
    task.city = TaskTable::userText(table, row, CityColumn);
    task.updateDays = TaskTable::userText(table, row, UpdateDaysColumn);
    task.needNum = TaskTable::userText(table, row, NeedNumColumn);
    task.rpNum = TaskTable::userText(table, row, RpNumColumn);
    task.dealStatus = TaskTable::userText(table, row, StatusColumn);
    return task;
}

void FormShkjFree::on_radioButtonAll_clicked()
{
    loadTasks();
}

void FormShkjFree::on_radioButtonDown_clicked()
{
    loadTasks();
}

void FormShkjFree::on_radioButtonNoDown_clicked()
{
    loadTasks();
}

void FormShkjFree::on_pushButtonQuery_clicked()
{
    // admit refuses with a message while the service is not usable.
    if (AccountState::admit(m_serviceState, this))
        loadTasks();
}

void FormShkjFree::on_checkBox_clicked()
{
    TaskTable::tickAll(ui->tableWidget, ui->checkBox->isChecked() ? Qt::Checked : Qt::Unchecked);
}

void FormShkjFree::on_tableWidget_clicked(const QModelIndex &index)
{
    TaskTable::selectOnTickClick(ui->tableWidget, index);
}

void FormShkjFree::on_tableWidget_itemSelectionChanged()
{
    TaskTable::ticksFollowSelection(ui->tableWidget);
}

bool FormShkjFree::eventFilter(QObject *watched, QEvent *event)
{
    // A handled event stops there; any other goes on to QWidget's filter.
    return TaskTable::switchSelectionMode(ui->tableWidget, event)
        || QWidget::eventFilter(watched, event);
}

void FormShkjFree::on_pushButtonDel_clicked()
{
    if (!AccountState::admit(m_serviceState, this))
        return;
    const QList<int> rows = TaskTable::tickedRows(ui->tableWidget);
    if (rows.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("请选择要删除的单子"), QMessageBox::Ok);
        return;
    }
    // The ssids are taken before the question: a reload under it must not change them.
    QStringList ssids;
    for (int row : rows)
        ssids << TaskTable::userText(ui->tableWidget, row, SsidColumn);
    QPointer<FormShkjFree> self(this);
    // The question box has no parent; after it, the form may be gone, and then nothing more is
    // done.
    if (ServerMessage::question(nullptr, QStringLiteral("确认"), QStringLiteral("您确定要删除吗？"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes
        || !self)
        return;
    bool deleted = true;
    // The delete call comes first, so every ssid is tried even after a failure; one failure makes
    // deleted false.
    for (const QString &ssid : ssids)
        deleted = ZxshDB::delShkjZxshTaskByID(ssid) && deleted;
    loadTasks();
    // Reloaded first, so the list shows what was really deleted.
    if (!deleted && self)
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("部分单子未能删除，请稍后重试！"),
                                QMessageBox::Ok);
}

void FormShkjFree::onButtonClicked()
{
    // A sender whose row is not found gives -1 and nothing happens.
    const int row = TaskTable::rowOfWidget(ui->tableWidget, DetailColumn, qobject_cast<QWidget *>(sender()));
    if (row < 0)
        return;
    const Task task = taskAt(row);
    // "A", "B", "7", "X" are sent as "A-B-7-X", the form FormCommandArea::onRowButtonClicked
    // splits.
    emit rowButtonClicked(QStringLiteral("FREE"),
                          QStringList{task.province, task.city, task.updateDays,
                                      TaskTable::userText(ui->tableWidget, row, IspColumn)}
                              .join(QLatin1Char('-')));
}

void FormShkjFree::onButtonDownloadClicked()
{
    const int row = TaskTable::rowOfWidget(ui->tableWidget, DownloadColumn, qobject_cast<QWidget *>(sender()));
    if (row >= 0)
        downloadTask(TaskTable::userText(ui->tableWidget, row, SsidColumn));
}

void FormShkjFree::downloadTask(const QString &ssid)
{
    // admit with NotSignedOn shows its sign-on message.
    if (!Account::fromMap(m_accountInfo).isSignedOn()) {
        AccountState::admit(AccountState::NotSignedOn, this);
        return;
    }
    if (ssid.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("请先选择要下载的任务单！"),
                              QMessageBox::Ok);
        return;
    }
    Task task;
    task.ssid = ssid;
    // When no row holds the ssid, the task has only its ssid and the name's other parts are empty.
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        if (TaskTable::userText(ui->tableWidget, row, SsidColumn) == ssid) {
            task = taskAt(row);
            break;
        }
    }
    // E.g. user U, ssid S, province P, city C and count N give "zxsh_U_S_P_C_N".
    const QString name = QStringLiteral("zxsh_%1_%2_%3_%4_%5")
                             .arg(Account::fromMap(m_accountInfo).userCode(), ssid, task.province,
                                  task.city, task.rpNum);
    QPointer<FormShkjFree> self(this);
    const QString path = chooseSavePath(name);
    // A cancelled dialog or a deleted form ends the download.
    if (!self || path.isEmpty())
        return;
    downloadResultFile(path, task);
}

QString FormShkjFree::exportFolder() const
{
    return StartFolder::forExport();
}

QString FormShkjFree::proposal(const QString &fileName) const
{
    // The name is made of the service's values (ssid, province, city): one that is not a
    // plain file name of the folder proposes the folder alone.
    return TempFolder::isPlainName(fileName) ? exportFolder() + QLatin1Char('/') + fileName : exportFolder();
}

QString FormShkjFree::chooseSavePath(const QString &name)
{
    // "name" becomes the proposal "<export folder>/name.zip".
    const QString proposed = proposal(QStringLiteral("%1.zip").arg(name));
    QPointer<FormShkjFree> self(this);
    const QString path = ModalFileDialog::saveFileName(this, QStringLiteral("另存为"), proposed,
                                                       QString::fromLatin1(ZipFilter));
    // The folder is remembered as the next start folder.
    if (!path.isEmpty())
        StartFolder::rememberExport(QFileInfo(path).absolutePath());
    // If the form went during the dialog, an empty path tells the caller to stop.
    return self ? path : QString();
}

bool FormShkjFree::signOnChanged(const QString &userHash) const
{
    // The hash compared is the one of the account info held now.
    return Account::fromMap(m_accountInfo).ssoHash() != userHash;
}

bool FormShkjFree::fetchResult(const Task &task, const QString &userHash, QByteArray *content, QString *fileName)
{
    DebugLine::write(QStringLiteral("\"%1\" \"%2\" \"%3\"").arg(task.dealStatus, task.needNum, task.updateDays));
    QPointer<FormShkjFree> self(this);
    // Signed off or on anew meanwhile: nothing more goes out or is written for that user.
    if (!quickcheck::PaidDownload::admitted(
            this, *m_vorn, QStringLiteral("DlZxshResultFile"),
            QStringLiteral("%1,%2,%3").arg(task.dealStatus, task.needNum, task.updateDays), userHash,
            [&] { return self && !signOnChanged(userHash); }))
        return false;
    setCursor(Qt::WaitCursor);
    const vorn::RespDlZxshResultFile reply(m_vorn->dlZxshResultFile(task.ssid, userHash));
    // Deleted during the call: nothing is touched, not even the cursor.
    if (!self)
        return false;
    setCursor(Qt::ArrowCursor);
    // A sign-on change during the call drops the reply.
    if (signOnChanged(userHash) || !quickcheck::PaidDownload::received(this, reply))
        return false;
    *content = QByteArray::fromBase64(reply.getFileContent().toLatin1());
    *fileName = reply.getFileName();
    DebugLine::write(QStringLiteral("\"%1\"").arg(*fileName));
    return true;
}

void FormShkjFree::downloadResultFile(const QString &path, const Task &task)
{
    QByteArray content;
    QString fileName;
    QPointer<FormShkjFree> self(this);
    // A single download uses the hash of the sign-on current now.
    if (!fetchResult(task, Account::fromMap(m_accountInfo).ssoHash(), &content, &fileName) || !self)
        return;
    // A failed write shows the failure for that path and leaves the task unmarked.
    if (!SaveTarget::write(path, content)) {
        ServerMessage::critical(this, QStringLiteral("提示"), SaveTarget::failureText(QStringLiteral("文件保存失败"), path),
                                QMessageBox::Ok);
        return;
    }
    // Marked before the reload so the list shows the new status; dataDownload follows the reload.
    const bool marked = markDownloaded(task.ssid);
    loadTasks();
    emit dataDownload();
    if (self && marked)
        ServerMessage::information(this, QStringLiteral("提示"), QStringLiteral("下载成功！"), QMessageBox::Ok);
    else if (self)
        ServerMessage::warning(this, QStringLiteral("提示"), QStringLiteral("下载成功！但任务的下载状态未能保存。"),
                               QMessageBox::Ok);
}

QString FormShkjFree::downloadResultToFolder(const BatchFolder &folder, const Task &task, const QString &userHash,
                                             int *unmarked)
{
    QByteArray content;
    QString fileName;
    if (!fetchResult(task, userHash, &content, &fileName))
        return QString();
    // An empty path from the folder fails the task, which then counts as not downloaded.
    const QString path = folder.filePath(task.ssid, fileName, QStringLiteral(".zip"));
    if (path.isEmpty() || !SaveTarget::write(path, content))
        return QString();
    // The file is in the folder either way; only the count of unsaved states grows.
    if (!markDownloaded(task.ssid))
        ++*unmarked;
    return path;
}

// The update's result 0 counts as saved; anything else is logged and gives false.
bool FormShkjFree::markDownloaded(const QString &ssid)
{
    // The file is the user's either way; the user is told that the list shows the task as before.
    if (ZxshDB::updateZxshDealStatus(ssid, QStringLiteral("3")) == 0)
        return true;
    DebugLine::write(QStringLiteral("FormShkjFree: task %1 not marked downloaded").arg(ssid));
    return false;
}

void FormShkjFree::on_pushButtonBatchDown_clicked()
{
    if (!AccountState::admit(m_serviceState, this))
        return;
    QString name = QStringLiteral("batch");
    QString message;
    int count = 0;
    // The batch downloads the tasks of this pass: a reload under the save dialog must not
    // empty it.
    QList<Task> tasks;
    const QDateTime now = QDateTime::currentDateTime();
    // count counts every ticked row, refused ones included; the row number in a message is row +
    // 1.
    for (int row : TaskTable::tickedRows(ui->tableWidget)) {
        ++count;
        const Task task = taskAt(row);
        // A task not in state "2" or "3" adds a message and stays out of the batch.
        if (task.dealStatus != QLatin1String("2") && task.dealStatus != QLatin1String("3")) {
            message += QStringLiteral("您选择第%1个文件，还未处理完毕，无法下载！\r\n").arg(row + 1);
            continue;
        }
        if (count <= BatchNamedTasks)
            name += QLatin1Char('_') + task.ssid;
        const QDateTime inserted = QDateTime::fromString(task.insertTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // A time that does not read counts as not expired; the service refuses what it no
        // longer holds.
        const qint64 days = inserted.isValid() ? inserted.date().daysTo(now.date()) : 0;
        DebugLine::write(QStringLiteral("%1 \"%2\" \"%3\" \"%4\"")
                             .arg(days)
                             .arg(inserted.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                  now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), task.insertTime));
        // An expired task still goes into the list, but its message stops the batch below.
        if (days > ResultValidDays)
            message += QStringLiteral("您选择第%1个文件，已经过期（有效期1个月），无法下载！\r\n").arg(row + 1);
        tasks << task;
    }
    if (count > BatchNamedTasks)
        name += QLatin1String("_more");
    if (count == 0) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("请选择要下载的数据！"), QMessageBox::Ok);
        return;
    }
    // Any message stops the whole batch before the save dialog.
    if (!message.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"), message, QMessageBox::Ok);
        return;
    }
    // Tasks a and b give "batch_a_b_2"; twelve give "batch_", ten ssids, "_more_12".
    name += QLatin1Char('_') + QString::number(count);

    QPointer<FormShkjFree> self(this);
    const QString zipPath = ModalFileDialog::saveFileName(this, QStringLiteral("另存为"), proposal(name),
                                                          QString::fromLatin1(ZipFilter));
    if (!self || zipPath.isEmpty())
        return;
    StartFolder::rememberExport(QFileInfo(zipPath).absolutePath());

    // The batch belongs to the sign-on that started it, and ends when that sign-on does.
    const QString userHash = Account::fromMap(m_accountInfo).ssoHash();
    // The temporary folder for the single files; with no path, every task fails and the batch
    // reports failure.
    const BatchFolder folder;
    ui->pushButtonBatchDown->setEnabled(false);
    setCursor(Qt::WaitCursor);
    QStringList files;
    int unmarked = 0;
    // The loop stops as soon as the sign-on differs from the one that started the batch.
    for (int k = 0; k < tasks.size() && !signOnChanged(userHash); ++k) {
        ui->batchDlHint->setText(QStringLiteral("正在下载第 %1 个文件，请稍候").arg(k + 1));
        const QString path = folder.path().isEmpty()
                                 ? QString()
                                 : downloadResultToFolder(folder, tasks.at(k), userHash, &unmarked);
        // Deleted during a download: the form is gone, so nothing is restored.
        if (!self)
            return;
        if (!path.isEmpty())
            files << path;
    }
    // Sign-on changed: the form goes back to idle without a message or reload.
    if (signOnChanged(userHash)) {
        ui->batchDlHint->clear();
        setCursor(Qt::ArrowCursor);
        ui->pushButtonBatchDown->setEnabled(true);
        return;
    }
    ui->batchDlHint->setText(QStringLiteral("批量下载完成！"));
    setCursor(Qt::ArrowCursor);
    if (files.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("结果"), QStringLiteral("文件下载失败！"), QMessageBox::Ok);
    } else if (zipFiles(zipPath, files)) {
        // E.g. three ticked and two fetched read as "3 chosen, 2 succeeded".
        const QString done = QStringLiteral("您选择%1个文件，%2个文件下载成功！").arg(count).arg(files.size());
        if (unmarked == 0)
            ServerMessage::information(this, QStringLiteral("结果"), done, QMessageBox::Ok);
        else
            ServerMessage::warning(this, QStringLiteral("结果"),
                                   done + QStringLiteral("其中%1个任务的下载状态未能保存。").arg(unmarked),
                                   QMessageBox::Ok);
        StartFolder::rememberExport(QFileInfo(zipPath).absolutePath());
    } else {
        ServerMessage::critical(this, QStringLiteral("结果"), SaveTarget::failureText(QStringLiteral("文件下载失败"), zipPath),
                                QMessageBox::Ok);
    }
    // The message boxes may outlive the form; then it is neither re-enabled nor reloaded.
    if (!self)
        return;
    ui->pushButtonBatchDown->setEnabled(true);
    // The reload shows the tasks marked downloaded.
    loadTasks();
}

bool FormShkjFree::zipFiles(const QString &zipPath, const QStringList &files)
{
    return SaveTarget::archive(zipPath, files);
}
