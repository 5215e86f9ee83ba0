#include "FinishedTab.h"

#include "ResultFiles.h"

#include <database/RowMapReader.h>
#include <database/TempFolder.h>
#include <page/Account.h>
#include <shared/common/AccountState.h>
#include <shared/common/BatchFolder.h>
#include <shared/common/ListDigest.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/RowButtons.h>
#include <shared/common/RowsInView.h>
#include <shared/common/TaskTable.h>

#include <QCheckBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace checktabs {

namespace {
constexpr int IdColumn = 0;
// A task's download mark and whether it is held back, on its id item: its label is made when
// the row comes into view.
constexpr int DeliverRole = Qt::UserRole + 1;
constexpr int HeldRole = Qt::UserRole + 2;
const QString ResultTitle = QStringLiteral("结果");
} // namespace

FinishedTab::FinishedTab(QWidget *parent)
    : QWidget(parent)
    , m_movie(new QMovie(QStringLiteral(":/fetchfromserver.gif")))
{
    m_movie->start();
}

FinishedTab::~FinishedTab()
{
    // The table goes with the widget's children, after this part: no row may come into view then.
    delete m_rowsInView;
    m_movie->stop();
    delete m_movie;
}

void FinishedTab::bind(const Widgets &widgets, const Settings &settings)
{
    m_widgets = widgets;
    m_settings = settings;
    m_accountState = AccountState::NotSignedOn;
    TaskTable::setUp(m_widgets.table, m_settings.headers, m_settings.widths, IdColumn);
    m_rowsInView = new RowsInView(m_widgets.table, [this](int row) { return makeRowWidgets(row); });
    showNoData();
    clearStatistics();
}

void FinishedTab::adjustItem(QTableWidgetItem *item, const QString &key, const QString &value)
{
    Q_UNUSED(item)
    Q_UNUSED(key)
    Q_UNUSED(value)
}

QStringList FinishedTab::cacheFolders(const QString &taskId) const
{
    return {taskId};
}

bool FinishedTab::stillSignedOnAs(const QMap<QString, QString> &account) const
{
    return Account::fromMap(m_accountInfo).userCode() == Account::fromMap(account).userCode()
           && AccountState::loginKey(m_accountInfo, m_settings.signOnKey)
                  == AccountState::loginKey(account, m_settings.signOnKey);
}

void FinishedTab::setAccountInfo(QMap<QString, QString> info)
{
    // A download still waiting was made for the account that goes now; its result is
    // dropped (stillSignedOnAs()).
    if (!stillSignedOnAs(info))
        abortFetch();
    m_accountInfo = info;
    m_accountState = AccountState::fromMap(info, m_settings.signOnKey);
    if (m_accountState == AccountState::Usable) {
        showLoading();
        return;
    }
    showNoData();
    clearStatistics();
}

void FinishedTab::onDataUpdated()
{
    if (m_widgets.all->isChecked())
        refreshTasks(QString());
    else if (m_widgets.undown->isChecked())
        refreshTasks(QStringLiteral("0"));
    else if (m_widgets.down->isChecked())
        refreshTasks(QStringLiteral("1"));
}

void FinishedTab::on_radioButtonAll_clicked()
{
    if (AccountState::admit(m_accountState, this))
        onDataUpdated();
}

void FinishedTab::on_radioButtonUndown_clicked()
{
    if (AccountState::admit(m_accountState, this))
        on_radioButtonAll_clicked();
}

void FinishedTab::on_radioButtonDown_clicked()
{
    if (AccountState::admit(m_accountState, this))
        on_radioButtonAll_clicked();
}

void FinishedTab::on_checkBoxAll_clicked()
{
    TaskTable::tickAll(m_widgets.table, m_widgets.tickAll->checkState());
}

void FinishedTab::on_tableWidget_cellClicked(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    showStatistics(row);
}

void FinishedTab::refreshTasks(const QString &isdeliver)
{
    const QMultiMap<QString, QString> rows =
        finishedTasks(Account::fromMap(m_accountInfo).userCode(), isdeliver);
    if (rows.isEmpty()) {
        showNoData();
        clearStatistics();
        return;
    }
    ListDigest digest;
    digest.add(isdeliver);
    digest.add(rows);
    const QByteArray shown = digest.result();
    // The same tasks as shown: the rows, their widgets and the user's place stay as they are,
    // and the panel shows the selected task's statistics again.
    int selected = -1;
    if (shown == m_shown) {
        QItemSelectionModel *selection = m_widgets.table->selectionModel();
        const QModelIndexList chosen = selection->selectedRows();
        selected = chosen.isEmpty() ? 0 : chosen.constLast().row();
        // As a refill does, the first row is chosen when none is; the view stays where it is.
        if (chosen.isEmpty())
            selection->select(m_widgets.table->model()->index(0, 0),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        const TaskTable::Marks marks = TaskTable::remember(m_widgets.table, IdColumn);
        fillTable(rows, RowMapReader::rowCount(rows));
        m_shown = shown;
        selected = TaskTable::restore(m_widgets.table, IdColumn, marks);
    }
    if (selected >= 0)
        on_tableWidget_cellClicked(selected, 0);
}

void FinishedTab::fillTable(const QMultiMap<QString, QString> &rows, int count)
{
    showNoData();
    if (count == 0)
        return;
    QTableWidget *table = m_widgets.table;
    const QStringList &keys = m_settings.keys;
    const RowMapReader reader(rows);
    TaskTable::beginFill(table, count);
    for (int i = 0; i < count; ++i) {
        const QMap<QString, QString> record = TaskTable::record(reader, keys, i);
        for (int column = 0; column < keys.size(); ++column)
            setCell(i, column, keys.at(column), record.value(keys.at(column)), record);
    }
    TaskTable::endFill(table);
    m_rowsInView->update();
}

bool FinishedTab::makeRowWidgets(int row)
{
    QTableWidget *table = m_widgets.table;
    const int buttonColumn = table->columnCount() - 1;
    const QTableWidgetItem *id = table->item(row, IdColumn);
    if (!id || table->cellWidget(row, buttonColumn))
        return false;
    const int deliverColumn = m_settings.keys.indexOf(QStringLiteral("isdeliver"));
    if (deliverColumn >= 0) {
        const QString value = id->data(DeliverRole).toString();
        auto *label = new QLabel;
        label->setAlignment(Qt::AlignCenter);
        label->setProperty("value", value);
        if (value == QLatin1String("1")) {
            label->setPixmap(QPixmap(QStringLiteral(":/task_ok.png")));
            label->setToolTip(QStringLiteral("已下载"));
        } else if (value == QLatin1String("0") && id->data(HeldRole).toBool()) {
            label->setPixmap(QPixmap(QStringLiteral(":/task_nopass.png")));
            label->setToolTip(QStringLiteral("未放行"));
        } else if (value == QLatin1String("0")) {
            label->setPixmap(QPixmap(QStringLiteral(":/todown.png")));
            label->setToolTip(QStringLiteral("未下载"));
        }
        table->setCellWidget(row, deliverColumn, label);
    }
    auto *button = new QPushButton;
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("class", QStringLiteral("imagebutton"));
    connect(button, &QPushButton::clicked, this, &FinishedTab::onSingleDownloadClick);
    RowButtons::place(table, row, buttonColumn, button);
    return true;
}

void FinishedTab::setCell(int row, int column, const QString &key, const QString &value,
                          const QMap<QString, QString> &record)
{
    QTableWidget *table = m_widgets.table;
    // The mark's label and the download button come with the row into view (makeRowWidgets).
    if (key == QLatin1String("isdeliver")) {
        const bool held = !m_settings.releaseKey.isEmpty()
                          && record.value(m_settings.releaseKey) == QLatin1String("0");
        if (QTableWidgetItem *id = table->item(row, IdColumn)) {
            id->setData(DeliverRole, value);
            id->setData(HeldRole, held);
        }
        return;
    }
    // Number columns get their number when the item is made: setting it afterwards over an
    // equal text ("12" then 12) changes nothing, and the column would sort as text.
    QVariant display;
    if (m_settings.integerKeys.contains(key))
        display = TaskTable::toInt(value);
    else if (m_settings.realKeys.contains(key))
        display = TaskTable::toReal(value);
    QTableWidgetItem *cell = TaskTable::item(value, display);
    if (column == IdColumn) {
        cell->setData(Qt::DisplayRole, QString());
        cell->setToolTip(QString());
        cell->setCheckState(Qt::Unchecked);
    }
    adjustItem(cell, key, value);
    table->setItem(row, column, cell);
}

void FinishedTab::showNoData()
{
    m_shown.clear();
    TaskTable::showPlaceholder(m_widgets.table, m_settings.placeholderRows, m_settings.placeholderRow,
                               m_settings.placeholderColumn, QStringLiteral("暂无信息"),
                               Qt::AlignLeft | Qt::AlignVCenter);
}

void FinishedTab::showLoading()
{
    m_shown.clear();
    TaskTable::showLoading(m_widgets.table, m_settings.placeholderRows, m_settings.placeholderRow,
                           m_settings.placeholderColumn, QStringLiteral("正在读取..."),
                           Qt::AlignLeft | Qt::AlignVCenter, m_movie, 5, Qt::AlignRight | Qt::AlignVCenter);
}

bool FinishedTab::released(int row) const
{
    return m_settings.releaseKey.isEmpty()
           || TaskTable::userText(m_widgets.table, row, m_settings.releaseColumn) == QLatin1String("1");
}

// Downloads ---------------------------------------------------------------------------------

void FinishedTab::on_tableWidget_cellDoubleClicked(int row, int column)
{
    Q_UNUSED(column)
    const QString taskId = TaskTable::userText(m_widgets.table, row, IdColumn);
    if (taskId.isEmpty()) {
        ServerMessage::critical(this, ResultTitle, QStringLiteral("未能获取有效的文件编号！"), QMessageBox::Ok);
        return;
    }
    if (!released(row)) {
        ServerMessage::critical(this, ResultTitle, QStringLiteral("单子还未放行！"), QMessageBox::Ok);
        return;
    }
    QPointer<FinishedTab> self(this);
    const QString path = ResultFiles::chooseSavePath(this, namePrefix() + QLatin1Char('_') + taskId);
    if (!self || path.isEmpty())
        return;
    setCursor(Qt::WaitCursor);
    // A copy: the call must be able to tell that the account changed while it waited.
    const QMap<QString, QString> account = m_accountInfo;
    fetchResultFile(taskId, path, true, account);
    if (self)
        setCursor(Qt::ArrowCursor);
}

void FinishedTab::onSingleDownloadClick()
{
    const int row = TaskTable::rowOfWidget(m_widgets.table, m_widgets.table->columnCount() - 1, sender());
    if (row >= 0)
        on_tableWidget_cellDoubleClicked(row, 0);
}

QString FinishedTab::chooseBatchSavePath()
{
    QTableWidget *table = m_widgets.table;
    int count = 0;
    QString ids;
    QString refused;
    for (int row : TaskTable::tickedRows(table)) {
        const QString taskId = TaskTable::userText(table, row, IdColumn);
        ++count;
        ids += QLatin1Char('_') + (m_settings.batchNameShowsIds ? taskId : table->item(row, IdColumn)->text());
        if (!m_settings.releaseKey.isEmpty() && table->item(row, m_settings.releaseColumn) && !released(row))
            refused += taskId + QLatin1Char(' ');
    }
    if (count == 0)
        return QString();
    if (!refused.isEmpty()) {
        TaskTable::refuse(this, QStringLiteral("您选择的单子") + refused
                                    + QStringLiteral("现在还没有放行，暂时无法下载，请稍候再试!"));
        return QString();
    }
    return ResultFiles::chooseSavePath(this, namePrefix() + QLatin1Char('_') + QString::number(count) + ids);
}

bool FinishedTab::fetchResultFile(const QString &taskId, const QString &savePath, bool showMessage,
                                  const QMap<QString, QString> &account)
{
    // The task id names the cached copy.
    if (m_settings.cacheRequired && !TempFolder::isPlainName(taskId)) {
        saveFailed(showMessage);
        return false;
    }
    const QString cached = cachePath(taskId);
    if (!cached.isEmpty() && QFile::exists(cached))
        return copyCachedResult(savePath, cached, showMessage);
    return downloadResultFile(savePath, taskId, showMessage, account);
}

void FinishedTab::saveFailed(bool showMessage)
{
    if (showMessage)
        ServerMessage::critical(this, ResultTitle, QStringLiteral("文件保存失败！"), QMessageBox::Ok);
}

bool FinishedTab::copyCachedResult(const QString &savePath, const QString &cachedPath, bool showMessage)
{
    // The user confirmed replacing the file in the save dialog.
    if (!ResultFiles::copyReplacing(cachedPath, savePath)) {
        saveFailed(showMessage);
        return false;
    }
    if (showMessage)
        ServerMessage::information(this, QStringLiteral("提示"), QStringLiteral("下载成功！"), QMessageBox::Ok);
    return true;
}

bool FinishedTab::downloadResultFile(const QString &savePath, const QString &taskId, bool showMessage,
                                     const QMap<QString, QString> &account)
{
    QPointer<FinishedTab> self(this);
    const Result reply = fetchResult(taskId, AccountState::loginKey(account, m_settings.signOnKey));
    // Destroyed during the call: the subclass's destructor cancelled it. Signed off or
    // another user signed on meanwhile: the result is not the tab's user's any more.
    if (!self || !stillSignedOnAs(account))
        return false;
    if (reply.code != m_settings.successCode) {
        if (showMessage)
            ServerMessage::critical(this, ResultTitle, reply.memo);
        return false;
    }
    QString cached;
    if (!ResultFiles::saveResult(savePath, reply.base64, m_settings.cacheModule, Account::fromMap(account).userCode(),
                                 cacheFolders(taskId), &cached)
        || (m_settings.cacheRequired && cached.isEmpty())) {
        saveFailed(showMessage);
        return false;
    }
    setCachePath(taskId, cached);
    if (showMessage)
        ServerMessage::information(this, ResultTitle, QStringLiteral("单子下载成功"), QMessageBox::Ok);
    return true;
}

void FinishedTab::on_pushButtonDownload_clicked()
{
    if (!AccountState::admit(m_accountState, this))
        return;
    QTableWidget *table = m_widgets.table;
    QStringList taskIds;
    for (int row : TaskTable::tickedRows(table))
        taskIds << TaskTable::userText(table, row, IdColumn);
    if (taskIds.isEmpty()) {
        TaskTable::refuse(this, QStringLiteral("请选择要下载的数据！"));
        return;
    }
    QPointer<FinishedTab> self(this);
    const QString path = chooseBatchSavePath();
    if (!self || path.isEmpty())
        return;
    // A folder of this download's own: two accounts' task ids may coincide.
    const BatchFolder folder(BatchFolder::Removed);
    if (folder.path().isEmpty()) {
        ServerMessage::critical(this, ResultTitle, QStringLiteral("检测结果文件下载失败！"), QMessageBox::Ok);
        return;
    }
    m_widgets.download->setEnabled(false);
    setCursor(Qt::WaitCursor);
    // Every call of the batch carries the account it began with; a change of sign-on ends
    // the batch, and nothing more of the earlier user is written.
    const QMap<QString, QString> account = m_accountInfo;
    QStringList files;
    for (const QString &taskId : qAsConst(taskIds)) {
        // A server's task id names a file: one plain piece or the task is left out.
        const QString file = folder.filePath(taskId, QString(), QStringLiteral(".zip"));
        if (file.isEmpty())
            continue;
        if (fetchResultFile(taskId, file, false, account))
            files << file;
        if (!self)
            return;
        if (!stillSignedOnAs(account))
            break;
    }
    setCursor(Qt::ArrowCursor);
    m_widgets.download->setEnabled(true);
    if (!stillSignedOnAs(account))
        return;
    if (files.isEmpty()) {
        ServerMessage::critical(this, ResultTitle, QStringLiteral("检测结果文件下载失败！"), QMessageBox::Ok);
    } else if (archiveFiles(path, files)) {
        ServerMessage::information(this, ResultTitle,
                                   QStringLiteral("您选择%1个文件，%2个文件下载成功！")
                                       .arg(taskIds.size())
                                       .arg(files.size()),
                                   QMessageBox::Ok);
    } else {
        ServerMessage::critical(this, ResultTitle, QStringLiteral("检测结果文件下载失败！"), QMessageBox::Ok);
    }
}

} // namespace checktabs
