#include "FinishedTab.h"

#include "FinishedModel.h"
#include "ResultFiles.h"

#include <database/TempFolder.h>
#include <page/Account.h>
#include <shared/common/AccountState.h>
#include <shared/common/BatchFolder.h>
#include <shared/common/KeptFocus.h>
#include <shared/common/ListDigest.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/RowButtons.h>
#include <shared/common/RowsInView.h>
#include <shared/common/SaveTarget.h>
#include <shared/common/TablePlace.h>
#include <shared/common/TaskSortModel.h>
#include <shared/common/TaskTable.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTableView>

#include <memory>
#include <utility>
#include <optional>

namespace checktabs {

// What a read brings to the window's thread.
struct FinishedTab::Reading
{
    // The filter the list is of, and the version of the rows shown when it began.
    QString isdeliver;
    quint64 version = 0;
    // The list's digest (ListDigest); whether it holds no task.
    QByteArray digest;
    bool empty = false;
    // Its changes to the rows shown when it began; none when it was the list shown then.
    std::optional<FinishedModel::Plan> plan;
};

namespace {
constexpr int IdColumn = 0;
const QString ResultTitle = QStringLiteral("结果");
const QString DeliverKey = QStringLiteral("isdeliver");
// The task key a row's download button is for.
const char KeyProperty[] = "taskKey";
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
    FinishedModel::Columns columns;
    columns.keys = m_settings.keys;
    columns.headers = m_settings.headers;
    columns.integerKeys = m_settings.integerKeys;
    columns.realKeys = m_settings.realKeys;
    columns.markKeys = QStringList{DeliverKey};
    columns.adjustedKeys = m_settings.adjustedKeys;
    m_model = new FinishedModel(
        columns,
        [this](const QString &key, const QString &value, QVariant *display, Qt::Alignment *alignment) {
            adjustCell(key, value, display, alignment);
        },
        this);
    m_sorted = new TaskSortModel(m_model, this);
    QTableView *table = m_widgets.table;
    table->setModel(m_sorted);
    TaskTable::setUpView(table, m_settings.widths, IdColumn);
    connect(table, &QTableView::clicked, this,
            [this](const QModelIndex &index) { on_tableWidget_cellClicked(index.row(), index.column()); });
    connect(table, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { on_tableWidget_cellDoubleClicked(index.row(), index.column()); });
    m_rowsInView = new RowsInView(table, [this](int row) { return makeRowWidgets(row); });
    // It goes with the tab's children, once the subclass has gone, letting go of the read in
    // hand (whose work holds nothing of the tab) and dropping its result.
    m_reader = new ListReader(this);
    // A task whose record changed gets its mark and button made anew.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &top, const QModelIndex &bottom, const QVector<int> &roles) {
                if (roles == QVector<int>{Qt::CheckStateRole})
                    return;
                for (int row = top.row(); row <= bottom.row(); ++row)
                    m_rowsInView->remake(m_sorted->mapFromSource(m_model->index(row, IdColumn)).row());
                m_rowsInView->update();
            });
    showNoData();
    clearStatistics();
}

void FinishedTab::adjustCell(const QString &key, const QString &value, QVariant *display,
                             Qt::Alignment *alignment) const
{
    Q_UNUSED(key)
    Q_UNUSED(value)
    Q_UNUSED(display)
    Q_UNUSED(alignment)
}

QString FinishedTab::text(int row, int column) const
{
    return m_sorted->index(row, column).data(Qt::UserRole).toString();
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
    // A download still waiting was made for the account that goes now, and so was a list read;
    // the download's result is dropped (stillSignedOnAs()), the read stops.
    if (!stillSignedOnAs(info)) {
        abortFetch();
        m_reader->cancel();
    }
    m_accountInfo = info;
    m_accountState = AccountState::fromMap(info, m_settings.signOnKey);
    if (m_accountState == AccountState::Usable) {
        showLoading();
        return;
    }
    showNoData();
    clearStatistics();
}

QString FinishedTab::filter() const
{
    if (m_widgets.all->isChecked())
        return QLatin1String("");
    if (m_widgets.undown->isChecked())
        return QStringLiteral("0");
    if (m_widgets.down->isChecked())
        return QStringLiteral("1");
    return QString();
}

void FinishedTab::onDataUpdated()
{
    // A refresh asked while one reads is read once that one is shown, with the filter and the
    // account of then.
    if (!filter().isNull())
        m_reader->read([this] { return makeRead(); });
}

void FinishedTab::on_radioButtonAll_clicked()
{
    if (!AccountState::admit(m_accountState, this))
        return;
    m_focusAsked = FocusMark(m_widgets.table);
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
    m_model->tickAll(m_widgets.tickAll->checkState() == Qt::Checked);
}

void FinishedTab::on_tableWidget_cellClicked(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    showStatistics(row);
}

ListReader::Read FinishedTab::makeRead()
{
    auto reading = std::make_shared<Reading>();
    reading->isdeliver = filter();
    reading->version = m_model->version();
    ListReader::Read read;
    read.work = [reading, tasks = finishedTasks(Account::fromMap(m_accountInfo).userCode(), reading->isdeliver),
                 shown = m_shown, rows = m_model->shown(), keys = m_model->keys()] {
        QMultiMap<QString, QString> list = tasks();
        ListDigest digest;
        digest.add(reading->isdeliver);
        digest.add(list);
        reading->digest = digest.result();
        reading->empty = list.isEmpty();
        if (!reading->empty && reading->digest != shown && !ListReader::stopAsked())
            reading->plan = FinishedModel::plan(rows, keys, list);
        // The list, a text each, is freed aside: the tab may wait for this work as it goes.
        ListReader::releaseAside(std::move(list));
    };
    read.done = [this, reading] { showReading(*reading); };
    return read;
}

void FinishedTab::showReading(Reading &reading)
{
    // Another filter was chosen, or another list showed since the read began (a placeholder:
    // another account signed on, or none): its list is read again as the tab is now.
    if (reading.isdeliver != filter() || reading.version != m_model->version()) {
        onDataUpdated();
        return;
    }
    // The rows are those the read began with: it planned their changes unless it found the list
    // they show.
    const bool same = !reading.plan;
    // The list the user asked for takes the focus once shown; a sync's list leaves it.
    const bool focus = std::exchange(m_focusAsked, FocusMark()).unmoved();
    if (reading.empty) {
        showNoData();
        clearStatistics();
        emit listShown();
        return;
    }
    QTableView *table = m_widgets.table;
    QItemSelectionModel *selection = table->selectionModel();
    int selected = -1;
    if (same) {
        // The same tasks as shown: the rows, their widgets and the user's place stay as they
        // are, and the panel shows the selected task's statistics again.
        const QModelIndexList chosen = selection->selectedRows();
        // As a refill does, a row is chosen when none is: the current one, else the first, made
        // current too, so that the row highlighted, the one 检测结果 shows and the one Enter acts on
        // agree; the view stays where it is.
        selected = chosen.isEmpty() ? chooseCurrentRow() : chosen.constLast().row();
    } else {
        // The rows a changed list keeps stay with their selection; a list made anew (another
        // filter, or the first after a placeholder) selects the tasks selected before.
        QStringList keys;
        for (const QModelIndex &row : selection->selectedRows())
            keys << text(row.row(), IdColumn);
        const bool placeholder = m_model->isPlaceholder();
        const QString top = placeholder ? QString() : text(table->rowAt(0), IdColumn);
        const int scroll = placeholder ? 0 : table->verticalScrollBar()->value();
        TablePlace::leave(table);
        m_model->apply(std::move(*reading.plan));
        table->setEnabled(true);
        TablePlace::comeBackSoon(table);
        // Sorting is off under a placeholder; turned on, it sorts as the header shows.
        if (!table->isSortingEnabled())
            table->setSortingEnabled(true);
        m_shown = reading.digest;
        selected = reselect(keys, top, scroll);
        m_rowsInView->update();
    }
    if (selected >= 0)
        on_tableWidget_cellClicked(selected, 0);
    if (focus && selected >= 0 && table->isVisible())
        table->setFocus(Qt::OtherFocusReason);
    emit listShown();
}

int FinishedTab::chooseCurrentRow()
{
    QTableView *table = m_widgets.table;
    if (m_sorted->rowCount() == 0)
        return -1;
    const QModelIndex current = table->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    // A row made current is scrolled to: the rows in view stay.
    const int top = table->verticalScrollBar()->value();
    table->selectionModel()->setCurrentIndex(m_sorted->index(row, current.isValid() ? current.column() : 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->verticalScrollBar()->setValue(top);
    return row;
}

int FinishedTab::rowOf(const QString &key) const
{
    return rowsOf({key}).value(0, -1);
}

QList<int> FinishedTab::rowsOf(const QStringList &keys) const
{
    QSet<QString> wanted(keys.cbegin(), keys.cend());
    wanted.remove(QString());
    QList<int> rows;
    for (int row = 0; !wanted.isEmpty() && !m_model->isPlaceholder() && row < m_model->rowCount(); ++row) {
        // A key's first row, as a click on a row of a repeated key finds.
        if (wanted.remove(m_model->key(row)))
            rows << m_sorted->mapFromSource(m_model->index(row, IdColumn)).row();
    }
    return rows;
}

int FinishedTab::reselect(const QStringList &keys, const QString &top, int scroll)
{
    QTableView *table = m_widgets.table;
    QList<int> rows = rowsOf(keys);
    std::sort(rows.begin(), rows.end());
    // None selected before: the first row.
    if (keys.isEmpty() && m_sorted->rowCount() > 0)
        rows << 0;
    if (rows.isEmpty()) {
        // The selected tasks went: the row the view made current in their place (one beside) is
        // chosen, so that the row highlighted, the one 检测结果 shows and the one Enter acts on agree.
        const int current = chooseCurrentRow();
        if (current >= 0)
            rows << current;
    } else if (rows.size() == 1) {
        if (table->selectionModel()->selectedRows() != QModelIndexList{m_sorted->index(rows.constFirst(), 0)})
            table->selectRow(rows.constFirst());
    } else if (!rows.isEmpty()) {
        // One range a run of rows: a selection of many single rows costs the view a pass each.
        QItemSelection selection;
        for (int first = 0; first < rows.size();) {
            int last = first;
            while (last + 1 < rows.size() && rows.at(last + 1) == rows.at(last) + 1)
                ++last;
            selection.select(m_sorted->index(rows.at(first), 0),
                             m_sorted->index(rows.at(last), m_sorted->columnCount() - 1));
            first = last + 1;
        }
        table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // The scroll bar's range follows the new rows only once the view lays them out.
    table->doItemsLayout();
    const int topRow = rowOf(top);
    if (topRow >= 0)
        table->scrollTo(m_sorted->index(topRow, IdColumn), QAbstractItemView::PositionAtTop);
    else
        table->verticalScrollBar()->setValue(scroll);
    return rows.isEmpty() ? -1 : rows.constLast();
}

bool FinishedTab::makeRowWidgets(int row)
{
    QTableView *table = m_widgets.table;
    const int buttonColumn = m_sorted->columnCount() - 1;
    if (m_model->isPlaceholder() || row < 0 || row >= m_sorted->rowCount()
        || table->indexWidget(m_sorted->index(row, buttonColumn)))
        return false;
    const int task = m_sorted->mapToSource(m_sorted->index(row, IdColumn)).row();
    const int deliverColumn = m_settings.keys.indexOf(DeliverKey);
    if (deliverColumn >= 0) {
        const QString value = m_model->value(task, DeliverKey);
        const bool held = !m_settings.releaseKey.isEmpty()
                          && m_model->value(task, m_settings.releaseKey) == QLatin1String("0");
        auto *label = new QLabel;
        label->setAlignment(Qt::AlignCenter);
        label->setProperty("value", value);
        if (value == QLatin1String("1")) {
            label->setPixmap(QPixmap(QStringLiteral(":/task_ok.png")));
            label->setToolTip(QStringLiteral("已下载"));
        } else if (value == QLatin1String("0") && held) {
            label->setPixmap(QPixmap(QStringLiteral(":/task_nopass.png")));
            label->setToolTip(QStringLiteral("未放行"));
        } else if (value == QLatin1String("0")) {
            label->setPixmap(QPixmap(QStringLiteral(":/todown.png")));
            label->setToolTip(QStringLiteral("未下载"));
        }
        table->setIndexWidget(m_sorted->index(row, deliverColumn), label);
    }
    auto *button = new QPushButton;
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("class", QStringLiteral("imagebutton"));
    button->setProperty(KeyProperty, m_model->value(task, m_settings.keys.constFirst()));
    connect(button, &QPushButton::clicked, this, &FinishedTab::onSingleDownloadClick);
    RowButtons::place(table, row, buttonColumn, button);
    return true;
}

void FinishedTab::showNoData()
{
    showPlaceholder(QStringLiteral("暂无信息"));
}

void FinishedTab::showPlaceholder(const QString &text)
{
    m_shown.clear();
    QTableView *table = m_widgets.table;
    TablePlace::leave(table);
    // Sorting stays off while the placeholder shows, so that its text stays where it is; the
    // next fill turns it back on.
    table->setSortingEnabled(false);
    m_sorted->sort(-1);
    m_model->showPlaceholder({m_settings.placeholderRows, m_settings.placeholderRow, m_settings.placeholderColumn,
                              text, Qt::AlignLeft | Qt::AlignVCenter});
    KeptFocus::disable(table);
}

void FinishedTab::showLoading()
{
    showPlaceholder(QStringLiteral("正在读取..."));
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMovie(m_movie);
    m_widgets.table->setIndexWidget(m_sorted->index(m_settings.placeholderRow, 5), label);
}

bool FinishedTab::released(int row) const
{
    return m_settings.releaseKey.isEmpty() || text(row, m_settings.releaseColumn) == QLatin1String("1");
}

QList<int> FinishedTab::tickedRows() const
{
    QList<int> rows;
    for (int row = 0; !m_model->isPlaceholder() && row < m_sorted->rowCount(); ++row) {
        if (m_sorted->index(row, IdColumn).data(Qt::CheckStateRole) == Qt::Checked)
            rows << row;
    }
    return rows;
}

// Downloads ---------------------------------------------------------------------------------

void FinishedTab::on_tableWidget_cellDoubleClicked(int row, int column)
{
    Q_UNUSED(column)
    const QString taskId = text(row, IdColumn);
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
    const int row = sender() ? rowOf(sender()->property(KeyProperty).toString()) : -1;
    if (row >= 0)
        on_tableWidget_cellDoubleClicked(row, 0);
}

QString FinishedTab::chooseBatchSavePath()
{
    int count = 0;
    QString ids;
    QString refused;
    for (int row : tickedRows()) {
        const QString taskId = text(row, IdColumn);
        ++count;
        // The tick column shows no text.
        ids += QLatin1Char('_') + (m_settings.batchNameShowsIds ? taskId : QString());
        if (!released(row))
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

FinishedTab::Fetched FinishedTab::fetchResultFile(const QString &taskId, const QString &savePath, bool showMessage,
                                                  const QMap<QString, QString> &account)
{
    // The task id names the cached copy.
    if (m_settings.cacheRequired && !TempFolder::isPlainName(taskId)) {
        saveFailed(showMessage);
        return Fetched::Failed;
    }
    const QString cached = cachePath(taskId);
    if (!cached.isEmpty() && QFile::exists(cached))
        return copyCachedResult(savePath, cached, showMessage);
    return downloadResultFile(savePath, taskId, showMessage, account);
}

void FinishedTab::saveFailed(bool showMessage, const QString &path)
{
    if (showMessage)
        ServerMessage::critical(this, ResultTitle, SaveTarget::failureText(QStringLiteral("文件保存失败"), path),
                                QMessageBox::Ok);
}

FinishedTab::Fetched FinishedTab::copyCachedResult(const QString &savePath, const QString &cachedPath,
                                                   bool showMessage)
{
    // The user confirmed replacing the file in the save dialog.
    if (!ResultFiles::copyReplacing(cachedPath, savePath)) {
        saveFailed(showMessage, savePath);
        return Fetched::Failed;
    }
    if (showMessage)
        ServerMessage::information(this, QStringLiteral("提示"), QStringLiteral("下载成功！"), QMessageBox::Ok);
    return Fetched::Saved;
}

FinishedTab::Fetched FinishedTab::downloadResultFile(const QString &savePath, const QString &taskId,
                                                     bool showMessage, const QMap<QString, QString> &account)
{
    QPointer<FinishedTab> self(this);
    const Result reply = fetchResult(taskId, AccountState::loginKey(account, m_settings.signOnKey));
    // Destroyed during the call: the subclass's destructor cancelled it. Signed off or
    // another user signed on meanwhile: the result is not the tab's user's any more.
    if (!self || !stillSignedOnAs(account))
        return Fetched::Failed;
    if (reply.code != m_settings.successCode) {
        if (showMessage)
            ServerMessage::critical(this, ResultTitle, reply.memo);
        return Fetched::Failed;
    }
    QString cached;
    if (!ResultFiles::saveResult(savePath, reply.base64, m_settings.cacheModule, Account::fromMap(account).userCode(),
                                 cacheFolders(taskId), &cached)
        || (m_settings.cacheRequired && cached.isEmpty())) {
        saveFailed(showMessage, savePath);
        return Fetched::Failed;
    }
    // The user's file is saved either way; a copy no row names would only fill the cache.
    if (!setCachePath(taskId, cached)) {
        ResultFiles::dropUnrecorded(cached, savePath);
        if (showMessage)
            ServerMessage::warning(this, ResultTitle,
                                   QStringLiteral("单子下载成功，文件已保存到：\n%1\n但单子的下载状态未能保存，"
                                                  "仍显示为未下载，可再次下载。")
                                       .arg(QDir::toNativeSeparators(savePath)),
                                   QMessageBox::Ok);
        return Fetched::SavedNotMarked;
    }
    if (showMessage)
        ServerMessage::information(this, ResultTitle, QStringLiteral("单子下载成功"), QMessageBox::Ok);
    return Fetched::Saved;
}

void FinishedTab::on_pushButtonDownload_clicked()
{
    if (!AccountState::admit(m_accountState, this))
        return;
    QStringList taskIds;
    for (int row : tickedRows())
        taskIds << text(row, IdColumn);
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
    int notMarked = 0;
    for (const QString &taskId : qAsConst(taskIds)) {
        // A server's task id names a file: one plain piece or the task is left out.
        const QString file = folder.filePath(taskId, QString(), QStringLiteral(".zip"));
        if (file.isEmpty())
            continue;
        const Fetched fetched = fetchResultFile(taskId, file, false, account);
        if (fetched != Fetched::Failed)
            files << file;
        if (fetched == Fetched::SavedNotMarked)
            ++notMarked;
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
        const QString done = QStringLiteral("您选择%1个文件，%2个文件下载成功！").arg(taskIds.size()).arg(files.size());
        if (notMarked == 0)
            ServerMessage::information(this, ResultTitle, done, QMessageBox::Ok);
        else
            ServerMessage::warning(this, ResultTitle,
                                   done + QStringLiteral("其中%1个单子的下载状态未能保存，仍显示为未下载，可再次下载。")
                                              .arg(notMarked),
                                   QMessageBox::Ok);
    } else {
        ServerMessage::critical(this, ResultTitle, SaveTarget::failureText(QStringLiteral("检测结果文件下载失败"), path),
                                QMessageBox::Ok);
    }
}

} // namespace checktabs
