/*
 * Shows a check module's upload queue in a table and lets the user add, delete and inspect rows.
 * The subclass calls bind once its form exists. setAccountInfo picks the loading or the empty
 * placeholder, and onDataUpdated or a user action reloads the rows from the database through
 * refreshTable, which wraps fillTable in remembering and restoring the ticks and selection by file
 * id. Columns follow Settings::columnKeys; the message and detail columns feed the "查看" buttons in
 * the last column and the response dialog.
 */
#include "UploadTab.h"

#include "SubmitDialog.h"
#include "UploadCells.h"

#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <page/Account.h>
#include <shared/common/AccountState.h>
#include <shared/common/RowButtons.h>
#include <shared/common/TaskTable.h>
#include <shared/quickcheck/DialogSubmitResponseDetail.h>

#include <QCheckBox>
#include <QMovie>
#include <QPushButton>
#include <QTableWidget>

namespace checktabs {

namespace {
// Indices into Settings::columnKeys: fileid 0, uploadstate 1, rtnmsg 8, rtndetail 9. Reordering
// the keys without changing these breaks the delete check, the buttons and the response dialog.
constexpr int FileIdColumn = 0;
constexpr int StateColumn = 1;
constexpr int MessageColumn = 8;
constexpr int DetailColumn = 9;
} // namespace

// The movies have no parent and run for the tab's whole life: the working one goes to the cells,
// the fetch one to the loading placeholder.
UploadTab::UploadTab(QWidget *parent)
    : QWidget(parent)
    , m_workingMovie(new QMovie(QStringLiteral(":/working.gif")))
    , m_fetchMovie(new QMovie(QStringLiteral(":/fetchfromserver.gif")))
{
    m_workingMovie->start();
    m_fetchMovie->start();
}

// Without a parent the movies are not freed with the tab, so they are stopped and deleted here.
UploadTab::~UploadTab()
{
    m_fetchMovie->stop();
    m_workingMovie->stop();
    delete m_fetchMovie;
    delete m_workingMovie;
}

// The add-file button is found by object name among this tab's children, so a form without one has
// no add path.
void UploadTab::bind(QTableWidget *table, QCheckBox *tickAll, const Settings &settings)
{
    m_table = table;
    m_tickAll = tickAll;
    m_settings = settings;
    TaskTable::setUp(m_table, m_settings.titles, m_settings.widths, FileIdColumn);
    if (auto *add = findChild<QPushButton *>(QStringLiteral("pushButtonAddFile")))
        connect(add, &QPushButton::clicked, this, &UploadTab::addFile);
    setFixedHeight(170);
    showNoData();
}

QString UploadTab::userCode() const
{
    return Account::fromMap(m_accountInfo).userCode();
}

SubmitDialog *UploadTab::makeSubmitDialog()
{
    return nullptr;
}

// Only a usable account shows the loading placeholder; the rows themselves arrive with the next
// onDataUpdated.
void UploadTab::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    m_accountState = AccountState::fromMap(info, m_settings.signOnKey);
    if (m_accountState == AccountState::Usable)
        showLoading();
    else
        showNoData();
}

void UploadTab::onDataUpdated()
{
    refreshTable(false);
}

void UploadTab::on_checkBox_clicked()
{
    TaskTable::tickAll(m_table, m_tickAll->checkState());
}

void UploadTab::addFile()
{
    if (!AccountState::admit(m_accountState, this))
        return;
    // On the heap: the tab may be destroyed while the dialog runs, taking its child along.
    SubmitDialog *dialog = makeSubmitDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A refresh the dialog causes counts as the user's, so it may move the focus to the table.
    connect(dialog, &SubmitDialog::dataUpdated, this, [this] { refreshTable(true); });
    dialog->exec();
}

void UploadTab::on_pushButtonDel_clicked()
{
    if (!AccountState::admit(m_accountState, this))
        return;
    const QList<int> ticked = TaskTable::tickedRows(m_table);
    if (ticked.isEmpty()) {
        TaskTable::refuse(this, QStringLiteral("请选择要删除的单子"));
        return;
    }
    // Rows with no state widget are not checked. A single ticked row in state 0, 1 or 2 refuses
    // the whole delete before anything is removed.
    for (int row : ticked) {
        const QWidget *label = m_table->cellWidget(row, StateColumn);
        if (!m_settings.deleteEndedOnly || !label)
            continue;
        // Compared unsigned, so failed uploads (negative states) may go.
        if (static_cast<unsigned>(label->property("value").toInt()) <= 2u) {
            TaskTable::refuse(this, QStringLiteral("只能删除上传任务已经结束的单子！"));
            return;
        }
    }
    // Every ticked row is tried even after one fails; the table is redrawn before the warning, so
    // the rows left are visible behind it.
    bool deleted = true;
    for (int row : ticked) {
        if (KOVDataBase::deleteFileByFileID(TaskTable::userText(m_table, row, FileIdColumn).toInt()) != 0)
            deleted = false;
    }
    refreshTable(true);
    if (!deleted)
        TaskTable::refuse(this, QStringLiteral("部分单子未能删除，请稍后重试！"));
}

void UploadTab::onPushButtonViewsClicked()
{
    // The buttons sit in the last column; the sender's row is found by searching it, and -1 means
    // no row holds it.
    const int row = TaskTable::rowOfWidget(m_table, m_table->columnCount() - 1, sender());
    if (row >= 0)
        showRowResponse(row);
}

void UploadTab::on_tableWidget_cellDoubleClicked(int row, int column)
{
    Q_UNUSED(column)
    showRowResponse(row);
}

void UploadTab::showNoData()
{
    TaskTable::showPlaceholder(m_table, 3, 1, 6, QStringLiteral("   暂无信息"), Qt::AlignLeft | Qt::AlignVCenter,
                               m_settings.sorting);
}

void UploadTab::showLoading()
{
    // The movie sits at the cell's left edge, clear of the centred text.
    TaskTable::showLoading(m_table, 3, 1, 6, QStringLiteral("  正在读取..."), Qt::AlignCenter, m_fetchMovie, 6,
                           Qt::AlignLeft | Qt::AlignVCenter, m_settings.sorting);
}

// An empty queue shows the placeholder and skips restoring the marks.
void UploadTab::refreshTable(bool byUser)
{
    const QMultiMap<QString, QString> rows =
        KOVDataBase::getAllUpload(m_settings.moduleId, m_settings.clientId, userCode());
    if (rows.isEmpty()) {
        showNoData();
        return;
    }
    // Taken before the fill, which clears the table through showNoData.
    const TaskTable::Marks marks = TaskTable::remember(m_table, FileIdColumn);
    fillTable(rows, RowMapReader::rowCount(rows));
    // A sync's or an upload step's redraw leaves the focus where the user put it.
    TaskTable::restore(m_table, FileIdColumn, marks, {true, byUser && m_settings.focusOnUserRedraw});
}

void UploadTab::fillTable(const QMultiMap<QString, QString> &rows, int count)
{
    // Starting from the placeholder clears the previous rows; with no rows it stays.
    showNoData();
    if (count == 0)
        return;
    const RowMapReader reader(rows);
    TaskTable::beginFill(m_table, count);
    for (int i = 0; i < count; ++i) {
        const QMap<QString, QString> record = TaskTable::record(reader, m_settings.columnKeys, i);
        for (int column = 0; column < m_settings.columnKeys.size(); ++column) {
            const QString &key = m_settings.columnKeys.at(column);
            UploadCells::set(m_table, i, column, key, record.value(key), record, m_workingMovie,
                             m_settings.checkLook);
        }
        QPushButton *button = TaskTable::button(QStringLiteral("查看"));
        connect(button, &QPushButton::clicked, this, &UploadTab::onPushButtonViewsClicked);
        // Reads the cell UploadCells::set just wrote, so the button is enabled only when the row
        // has a return message.
        button->setEnabled(!TaskTable::userText(m_table, i, MessageColumn).isEmpty());
        // The last column is the title past the keys: 14 titles for 13 keys.
        RowButtons::place(m_table, i, m_table->columnCount() - 1, button);
    }
    TaskTable::endFill(m_table);
}

void UploadTab::showRowResponse(int row)
{
    const QString message = TaskTable::userText(m_table, row, MessageColumn);
    const QString detail = TaskTable::userText(m_table, row, DetailColumn);
    // The detail wins over the message; with neither, nothing is shown.
    if (!detail.isEmpty()) {
        quickcheck::DialogSubmitResponseDetail dialog;
        if (!m_settings.thirdCountCaption.isEmpty())
            dialog.setThirdCountCaption(m_settings.thirdCountCaption);
        dialog.setResponse(detail);
        dialog.exec();
    } else if (!message.isEmpty()) {
        TaskTable::refuse(this, message);
    }
}

} // namespace checktabs
