/*
 * Tests the free-task tab: its table filled from the user's ZxshDB task rows, the status and
 * period cell texts, the filters, and how ticks, selection, sort, current cell and scroll position
 * survive reloads. It also covers deletion, refusals when signed off, and single and batch
 * download of result files into chosen zip paths. `initTestCase` opens the database fixture once
 * and points HOME at a temporary folder holding a Desktop. `init` empties the task tables and the
 * saved export folder, then starts a server that by default verifies every user and returns one
 * small result file. Helpers insert tasks, find rows by the ssid kept in column 0's UserRole and
 * answer the save dialog.
 */
#include <selfselect/FormShkjFree_p.h>

#include "ZxshService.h"

#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <database/ZxshDB.h>
#include <shared/common/TaskTable.h>
#include <kovzip/UnZip.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QCheckBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

using ZxshService::Row;
// Row -> what is special about its task: "1" unprocessed, "30"/"31" days old, "refused", or
// the reply's file name.
using Special = QMap<int, QString>;

namespace {

// Expected in the values of every verify and download request made while signed on as u1.
const QString UserHash = QStringLiteral("HASH-f4ee");
const Row Account{{"usercode", "u1"}, {"ssohash", UserHash}};

// Timestamp `days` days before now, in the form the task rows store as their insert time.
QString daysAgo(int days)
{
    return QDateTime::currentDateTime().addDays(-days).toString("yyyy-MM-dd hh:mm:ss");
}

// A task of the user; ssid S-<n>, ordered n minutes after 10:00 five days ago unless given.
void addTask(const QString &ssid, const QString &status, int updateDays = 30, const QString &insertTime = QString(),
             const QString &province = "广东", const QString &city = "深圳")
{
    // Inserts a task of user u1 and then sets its deal status. The 1000 shows in column 6 as
    // "1000条", and the 900 ends the proposed single-download name, as in "..._深圳_900.zip".
    QCOMPARE(ZxshDB::addShkjZxshTask(ssid, "u1", province, city, insertTime.isEmpty() ? daysAgo(5) : insertTime, "",
                                     updateDays, "1", "1", "P-" + ssid + ",end", "", 1000, 900), 0);
    QCOMPARE(ZxshDB::updateZxshDealStatus(ssid, status), 0);
}

// Builds a DlZxshResultFile reply carrying `content` base64-encoded under `fileName`, "r.zip"
// unless given.
QString result(const QByteArray &content, const QString &fileName = "r.zip")
{
    return QStringLiteral(R"({"rtnCode":1,"fileName":"%1","fileContent":"%2"})")
        .arg(fileName, QString::fromLatin1(content.toBase64()));
}

// Bare file names (no paths) of all files below `folder`, sorted; the batch test counts unpacked
// zip entries with it.
QStringList filesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QFileInfo(it.next()).fileName();
    found.sort();
    return found;
}

} // namespace

class tst_FormShkjFree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void filters_data();
    void filters();
    void statusCells_data();
    void statusCells();
    void periodCells_data();
    void periodCells();
    void reloadAfterAHeaderSortKeepsThatSort();
    void reloadsKeepTheTicksAndTheSortByTask_data();
    void reloadsKeepTheTicksAndTheSortByTask();
    void refreshesKeepTheKeyboardsPlace();
    void refreshesKeepTheRowsInView();
    void detailButtonAnnouncesTheTask();
    void checkMarksFollowTheSelection();
    void deleteHidesCheckedTasksForGood();
    void signedOffActionsRefuse();
    void singleDownload();
    void serverNamesThatAreNoPlainNameProposeTheFolderAlone_data();
    void serverNamesThatAreNoPlainNameProposeTheFolderAlone();
    void singleDownloadProposesTheDesktop();
    void signOnChangeEndsABatchDownload();
    void singleDownloadRefusedOrUnwritable_data();
    void singleDownloadRefusedOrUnwritable();
    void batchDownload_data();
    void batchDownload();
    void batchKeepsItsTasksThroughAReloadUnderTheSaveDialog();
    void batchEndsWhenTheSignOnChanges();

private:
    // A signed-on tab showing the user's tasks.
    void showTasks(FormShkjFree &tab);
    QTableWidget *table(FormShkjFree &tab) { return tab.findChild<QTableWidget *>("tableWidget"); }
    // Scans column 0's UserRole for the ssid; returns -1 when no row matches or a row has no item
    // there.
    int rowOf(FormShkjFree &tab, const QString &ssid);
    // Ticks column 0 of each given ssid; every ssid must already be shown.
    void check(FormShkjFree &tab, const QStringList &ssids);
    QString text(FormShkjFree &tab, const QString &ssid, int column);
    // The ssids of the ticked rows, and of the selected rows, sorted.
    QStringList ticked(FormShkjFree &tab);
    QStringList selected(FormShkjFree &tab);
    // Answers the save dialog with path, recording the proposed folder and name.
    void choose(DialogAnswerer &answerer, const QString &path, QString *proposed = nullptr);

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    // Becomes HOME for the run, so the desktop the save dialog falls back on lies inside this
    // folder.
    QTemporaryDir m_home;
    // Target for the export folder and for every path typed into the save dialog.
    QTemporaryDir m_saves;
};

void tst_FormShkjFree::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // The desktop the dialogs fall back on.
    qputenv("HOME", m_home.path().toUtf8());
    // Without XDG_CONFIG_HOME, the desktop location is looked up under the new HOME rather than
    // the real user's configuration.
    qunsetenv("XDG_CONFIG_HOME");
    QVERIFY(QDir(m_home.path()).mkpath("Desktop"));
}

void tst_FormShkjFree::init()
{
    // Each test starts with no tasks and no saved export folder, so a save proposal falls back to
    // the desktop unless the test sets a folder.
    QVERIFY(SqlTest::exec("delete from user.SHKJ_ZXSH_TASK"));
    QVERIFY(SqlTest::exec("delete from user.SHKJ_ZXSH_TASK_PACKNO"));
    QVERIFY(SqlTest::exec("delete from sys.config where name='export_dir'"));
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(ZxshService::pointAt(*m_server));
    // Defaults: verification succeeds and every download returns "PK-content" as r.zip; tests add
    // answers for particular calls.
    m_server->answerReturn("UserServiceVerify", R"({"rtnCode":1})");
    m_server->answerReturn("DlZxshResultFile", result("PK-content"));
}

void tst_FormShkjFree::cleanup()
{
    m_server.reset();
}

void tst_FormShkjFree::showTasks(FormShkjFree &tab)
{
    // The account must be set before `onDataUpdated`, so that the load lists u1's tasks; showing
    // the tab gives the focus and geometry tests a real window.
    tab.setAccountInfo(Account);
    tab.onDataUpdated();
    tab.resize(760, 300);
    tab.show();
}

int tst_FormShkjFree::rowOf(FormShkjFree &tab, const QString &ssid)
{
    for (int row = 0; row < table(tab)->rowCount(); ++row) {
        const QTableWidgetItem *first = table(tab)->item(row, 0);
        if (first && first->data(Qt::UserRole).toString() == ssid)
            return row;
    }
    return -1;
}

void tst_FormShkjFree::check(FormShkjFree &tab, const QStringList &ssids)
{
    for (const QString &ssid : ssids)
        table(tab)->item(rowOf(tab, ssid), 0)->setCheckState(Qt::Checked);
}

QString tst_FormShkjFree::text(FormShkjFree &tab, const QString &ssid, int column)
{
    const QTableWidgetItem *item = table(tab)->item(rowOf(tab, ssid), column);
    return item ? item->text() : QString("<none>");
}

// Rows come from `TaskTable::tickedRows`, and their ssids from column 0's user text.
QStringList tst_FormShkjFree::ticked(FormShkjFree &tab)
{
    QStringList ssids;
    for (int row : TaskTable::tickedRows(table(tab)))
        ssids << TaskTable::userText(table(tab), row, 0);
    ssids.sort();
    return ssids;
}

QStringList tst_FormShkjFree::selected(FormShkjFree &tab)
{
    QStringList ssids;
    for (int row = 0; row < table(tab)->rowCount(); ++row) {
        if (table(tab)->item(row, 0) && table(tab)->item(row, 0)->isSelected())
            ssids << TaskTable::userText(table(tab), row, 0);
    }
    ssids.sort();
    return ssids;
}

// Records the dialog's folder plus proposed name before replacing the name with `path`. Typing a
// full path into the name field makes the dialog save there.
void tst_FormShkjFree::choose(DialogAnswerer &answerer, const QString &path, QString *proposed)
{
    answerer.handle([path, proposed](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("另存为"));
        QCOMPARE(dialog->nameFilters(), QStringList{"ZIP Files (*.zip)"});
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        if (proposed)
            *proposed = dialog->directory().absolutePath() + "/" + name->text();
        name->setText(path);
        // `QFileDialog::accept` is protected, so it is reached through the public
        // `QDialog::accept`, which dispatches to the file dialog's override.
        static_cast<QDialog *>(dialog)->accept();
    });
}

void tst_FormShkjFree::filters_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("ssids");
    // Six tasks with statuses 0 to 5: 全部 shows all, 已下载 only status 3, and 未下载 statuses 0, 1 and
    // 2.
    QTest::newRow("全部") << "radioButtonAll" << QStringList{"S-0", "S-1", "S-2", "S-3", "S-4", "S-5"};
    QTest::newRow("已下载") << "radioButtonDown" << QStringList{"S-3"};
    QTest::newRow("未下载") << "radioButtonNoDown" << QStringList{"S-0", "S-1", "S-2"};
}

void tst_FormShkjFree::filters()
{
    QFETCH(QString, button);
    QFETCH(QStringList, ssids);
    // One task per status, ssid "S-<status>".
    for (int status = 0; status <= 5; ++status)
        addTask(QString("S-%1").arg(status), QString::number(status));
    FormShkjFree tab;
    showTasks(tab);
    QTest::mouseClick(tab.findChild<QRadioButton *>(button), Qt::LeftButton);
    QStringList shown;
    for (int row = 0; row < table(tab)->rowCount(); ++row)
        shown << table(tab)->item(row, 0)->data(Qt::UserRole).toString();
    shown.sort();
    QCOMPARE(shown, ssids);
    // Filtering to a non-empty list leaves the table enabled.
    QVERIFY(table(tab)->isEnabled());
}

void tst_FormShkjFree::statusCells_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("download");
    // Only statuses 2 and 3 get a colour (red and blue) and an enabled download button; any
    // unlisted value, here "x", reads 未知.
    QTest::newRow("0") << "0" << "未处理" << QColor() << false;
    QTest::newRow("1") << "1" << "处理中" << QColor() << false;
    QTest::newRow("2") << "2" << "处理完毕" << QColor(Qt::red) << true;
    QTest::newRow("3") << "3" << "下载完毕" << QColor(Qt::blue) << true;
    QTest::newRow("4") << "4" << "处理异常" << QColor() << false;
    QTest::newRow("5") << "5" << "无有效数据" << QColor() << false;
    QTest::newRow("x") << "x" << "未知" << QColor() << false;
}

void tst_FormShkjFree::statusCells()
{
    QFETCH(QString, status);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(bool, download);
    addTask("S-1", status);
    FormShkjFree tab;
    showTasks(tab);
    const QTableWidgetItem *cell = table(tab)->item(0, 8);
    QCOMPARE(cell->text(), text);
    QCOMPARE(cell->toolTip(), text);
    QCOMPARE(cell->data(Qt::UserRole).toString(), status);
    // An invalid expected colour means no foreground brush may be set at all.
    if (colour.isValid())
        QCOMPARE(cell->foreground().color(), colour);
    else
        QCOMPARE(cell->foreground().style(), Qt::NoBrush);
    // Column 10 holds the 下载 button widget, enabled only for downloadable statuses.
    auto *button = qobject_cast<QPushButton *>(table(tab)->cellWidget(0, 10));
    QCOMPARE(button->text(), QString("下载"));
    QCOMPARE(button->isEnabled(), download);
    QCOMPARE(this->text(tab, "S-1", 6), QString("1000条"));
}

void tst_FormShkjFree::periodCells_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("text");
    // Update days 7 and 29 read "N天内", while 30, 90 and 180 have named spans. Other numbers such
    // as 45 show as they are, and a non-number reads "0天内".
    QTest::newRow("7") << "7" << "7天内";
    QTest::newRow("29") << "29" << "29天内";
    QTest::newRow("30") << "30" << "1月内";
    QTest::newRow("45") << "45" << "45";
    QTest::newRow("90") << "90" << "3月内";
    QTest::newRow("180") << "180" << "半年内";
    QTest::newRow("x") << "x" << "0天内";
}

void tst_FormShkjFree::periodCells()
{
    QFETCH(QString, days);
    QFETCH(QString, text);
    addTask("S-1", "2");
    // Rewrites every task's update days and needed count; column 6 must then read "5000条".
    QVERIFY(SqlTest::exec("update user.SHKJ_ZXSH_TASK set UPDATEDAYS=?, NEEDNUM=5000", {days}));
    FormShkjFree tab;
    showTasks(tab);
    QCOMPARE(this->text(tab, "S-1", 4), text);
    QCOMPARE(this->text(tab, "S-1", 6), QString("5000条"));
}

void tst_FormShkjFree::reloadAfterAHeaderSortKeepsThatSort()
{
    // Insert times 3, 1 and 2 days ago, so sorting column 1 descending gives S-b, S-c, S-a, an
    // order unlike the load order.
    addTask("S-a", "2", 7, daysAgo(3), "广东", "深圳");
    addTask("S-b", "0", 30, daysAgo(1), "北京", "北京");
    addTask("S-c", "3", 90, daysAgo(2), "浙江", "杭州");
    FormShkjFree tab;
    showTasks(tab);
    // By "操作时间", later ones first.
    table(tab)->sortItems(1, Qt::DescendingOrder);
    tab.onDataUpdated();
    QStringList after;
    for (int row = 0; row < 3; ++row) {
        const QString ssid = table(tab)->item(row, 0)->data(Qt::UserRole).toString();
        after << ssid;
        // Each row holds one task's cells.
        const QString province = table(tab)->item(row, 2)->text();
        // Checks that the reload moved whole rows and did not pair one task's ssid with another's
        // cells.
        QCOMPARE(province, ssid == "S-a" ? QString("广东") : ssid == "S-b" ? QString("北京") : QString("浙江"));
    }
    QCOMPARE(after, (QStringList{"S-b", "S-c", "S-a"}));
    // Saved after the checks, showing the sorted table.
    Screenshot::save(&tab, "kovzxsh");
}

void tst_FormShkjFree::reloadsKeepTheTicksAndTheSortByTask_data()
{
    QTest::addColumn<bool>("tickAll");

    QTest::newRow("two rows clicked") << false;
    QTest::newRow("全选") << true;
}

// A task 处理中 reloads the list every few seconds: the ticks (and with them what 批量下载 and
// 删除选中 act on), the selection and the sort on "更新时间" stay across three reloads, as tasks
// come in.
void tst_FormShkjFree::reloadsKeepTheTicksAndTheSortByTask()
{
    QFETCH(bool, tickAll);

    // Update days 7, 30, 90 and 180 give four distinct texts in the sort column.
    addTask("S-1", "1", 7, daysAgo(1), "广东", "深圳");
    addTask("S-2", "2", 30, daysAgo(2), "北京", "北京");
    addTask("S-3", "3", 90, daysAgo(3), "浙江", "杭州");
    addTask("S-4", "2", 180, daysAgo(4), "上海", "上海");
    FormShkjFree tab;
    showTasks(tab);
    QVERIFY(QTest::qWaitForWindowExposed(&tab, TestBound::remainingMs()));
    QTableWidget *tasks = table(tab);
    QHeaderView *header = tasks->horizontalHeader();
    const int updateColumn = 4;
    // The sort is started by clicking the header as a user would, so the tab's own handling of
    // header sorting runs; the direction the click picks is recorded and must then hold.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(updateColumn) + 10, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), updateColumn);
    const Qt::SortOrder order = header->sortIndicatorOrder();

    // The ticks are set either by the 全选 box or by clicking column 1 of S-2 and S-4; both must
    // tick exactly the chosen tasks.
    QStringList chosen{"S-2", "S-4"};
    if (tickAll) {
        QTest::mouseClick(tab.findChild<QCheckBox *>("checkBox"), Qt::LeftButton);
        chosen = QStringList{"S-1", "S-2", "S-3", "S-4"};
    } else {
        for (const QString &ssid : chosen) {
            const QRect cell = tasks->visualRect(tasks->model()->index(rowOf(tab, ssid), 1));
            QTest::mouseClick(tasks->viewport(), Qt::LeftButton, {}, cell.center());
        }
    }
    const QStringList selectedBefore = selected(tab);
    QCOMPARE(ticked(tab), chosen);

    for (int refresh = 1; refresh <= 3; ++refresh) {
        // Each refresh adds a 处理中 task with update days 7, 37 and 67 (refresh × 30 − 23), so new
        // rows fall between existing ones in the sort.
        addTask(QString("S-1%1").arg(refresh), "1", refresh * 30 - 23, daysAgo(0), "重庆", "重庆");
        tab.onDataUpdated();
        const QString context = QStringLiteral("refresh %1").arg(refresh);
        QVERIFY2(ticked(tab) == chosen, qPrintable(context));
        QVERIFY2(selected(tab) == selectedBefore, qPrintable(context));
        QCOMPARE(header->sortIndicatorSection(), updateColumn);
        QCOMPARE(header->sortIndicatorOrder(), order);
        QStringList shown;
        // Each row's city must belong to its ssid, and the update texts are collected to check
        // their order.
        for (int row = 0; row < tasks->rowCount(); ++row) {
            shown << tasks->item(row, updateColumn)->text();
            // Each row holds one task's cells.
            const QString ssid = TaskTable::userText(tasks, row, 0);
            QVERIFY2(tasks->item(row, 3)->text() == (ssid == "S-1" ? "深圳" : ssid == "S-2" ? "北京"
                                                     : ssid == "S-3" ? "杭州" : ssid == "S-4" ? "上海" : "重庆"),
                     qPrintable(ssid));
        }
        // The shown texts must equal their own stable sort, reversed when descending, so rows stay
        // ordered by the displayed text.
        QStringList sorted = shown;
        std::stable_sort(sorted.begin(), sorted.end());
        if (order == Qt::DescendingOrder)
            std::reverse(sorted.begin(), sorted.end());
        QVERIFY2(shown == sorted, qPrintable(context));
    }
}

// The sync redraws the list while a task is being processed: a keyboard user stays on the
// task and the column, with the focus in the table, also as tasks come in above it; a row
// button's dialog gives the focus back to the table.
void tst_FormShkjFree::refreshesKeepTheKeyboardsPlace()
{
    // S-5 is 处理中, the status that keeps the list reloading; S-2 is the row the keyboard sits on.
    addTask("S-2", "2");
    addTask("S-5", "1");
    FormShkjFree tab;
    showTasks(tab);
    QVERIFY(QTest::qWaitForWindowActive(&tab, TestBound::remainingMs()));
    QTableWidget *tasks = table(tab);
    tasks->setFocus(Qt::TabFocusReason);
    const int statusColumn = 8;
    // Current cell at S-2's status column; `rowBefore` is compared after the refreshes.
    tasks->setCurrentCell(rowOf(tab, "S-2"), statusColumn);
    const int rowBefore = tasks->currentRow();

    for (int refresh = 1; refresh <= 3; ++refresh) {
        // Two new tasks per refresh; the check after the loop confirms that S-2's row index grew,
        // so keeping the place means following the task and not the index.
        addTask(QString("S-1%1").arg(refresh), "1");
        addTask(QString("S-8%1").arg(refresh), "1");
        tab.onDataUpdated();
        KOV_TRY_VERIFY2(QApplication::focusWidget() == tasks && tasks->currentRow() == rowOf(tab, "S-2"),
                        qPrintable(QString("refresh %1").arg(refresh)));
        QCOMPARE(tasks->currentColumn(), statusColumn);
    }
    // Tasks came in above it.
    QVERIFY(tasks->currentRow() > rowBefore);

    // "下载" by the keys: its save dialog, cancelled, leaves the focus in the table.
    QTest::keyClick(tasks, Qt::Key_End);
    // End moves to the last column, which holds the 下载 button, and Space presses it.
    QCOMPARE(tasks->currentColumn(), 10);
    DialogAnswerer answerer;
    // The save dialog is rejected; focus and the current row must then be back on S-2's row in the
    // table.
    answerer.reject();
    QTest::keyClick(tasks, Qt::Key_Space);
    QCOMPARE(answerer.seenTitles(), QStringList{QString("另存为")});
    KOV_TRY_VERIFY(QApplication::focusWidget() == tasks);
    QCOMPARE(tasks->currentRow(), rowOf(tab, "S-2"));
}

// The user chose S-002 and scrolled away from it to read others. A refresh every few seconds
// leaves the table where the user reads, tasks coming in or not, and S-002 chosen.
void tst_FormShkjFree::refreshesKeepTheRowsInView()
{
    // A hundred 处理中 tasks, S-000 to S-099 with three-digit numbers, enough to scroll.
    for (int i = 0; i < 100; ++i)
        addTask(QString("S-%1").arg(i, 3, 10, QLatin1Char('0')), "1");
    FormShkjFree tab;
    showTasks(tab);
    QVERIFY(QTest::qWaitForWindowActive(&tab, TestBound::remainingMs()));
    QTableWidget *tasks = table(tab);
    tasks->setFocus(Qt::TabFocusReason);
    // Clicking S-002 selects it and makes it current before the table is scrolled away from it.
    QTest::mouseClick(tasks->viewport(), Qt::LeftButton, {},
                      tasks->visualRect(tasks->model()->index(rowOf(tab, "S-002"), 1)).center());
    QCOMPARE(selected(tab), QStringList{"S-002"});
    // `top` is the ssid at the top of the viewport after scrolling; each refresh must keep that
    // same task at the top.
    tasks->verticalScrollBar()->setValue(50);
    const QString top = tasks->item(tasks->rowAt(0), 0)->data(Qt::UserRole).toString();

    for (int refresh = 1; refresh <= 3; ++refresh) {
        // Refresh 2 adds nothing, so a reload with unchanged rows is covered too.
        if (refresh != 2)
            addTask(QString("S-9%1").arg(refresh), "1");
        tab.onDataUpdated();
        // The keyboard's place comes back once the event loop runs.
        QCoreApplication::processEvents();
        const QString context = QStringLiteral("refresh %1").arg(refresh);
        QVERIFY2(tasks->item(tasks->rowAt(0), 0)->data(Qt::UserRole).toString() == top, qPrintable(context));
        QVERIFY2(selected(tab) == QStringList{"S-002"}, qPrintable(context));
        QVERIFY2(tasks->currentRow() == rowOf(tab, "S-002"), qPrintable(context));
    }
}

void tst_FormShkjFree::detailButtonAnnouncesTheTask()
{
    addTask("S-1", "2", 30);
    FormShkjFree tab;
    showTasks(tab);
    QSignalSpy clicked(&tab, &FormShkjFree::rowButtonClicked);
    // Column 9 holds the 查看 button. It announces type "FREE" with data joining province, city,
    // update days 30 and a final "1", the same form the command panel tests preset from.
    auto *button = qobject_cast<QPushButton *>(table(tab)->cellWidget(0, 9));
    QCOMPARE(button->text(), QString("查看"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0), (QVariantList{"FREE", "广东-深圳-30-1"}));
}

void tst_FormShkjFree::checkMarksFollowTheSelection()
{
    addTask("S-1", "2");
    addTask("S-2", "2");
    FormShkjFree tab;
    showTasks(tab);
    QCheckBox *all = tab.findChild<QCheckBox *>("checkBox");
    // 全选 ticks both rows; selecting row 1 afterwards leaves only that row ticked.
    QTest::mouseClick(all, Qt::LeftButton);
    QCOMPARE(table(tab)->item(0, 0)->checkState(), Qt::Checked);
    QCOMPARE(table(tab)->item(1, 0)->checkState(), Qt::Checked);
    table(tab)->selectRow(1);
    QCOMPARE(table(tab)->item(0, 0)->checkState(), Qt::Unchecked);
    QCOMPARE(table(tab)->item(1, 0)->checkState(), Qt::Checked);
}

void tst_FormShkjFree::deleteHidesCheckedTasksForGood()
{
    for (const char *ssid : {"S-1", "S-2", "S-3"})
        addTask(ssid, "2");
    FormShkjFree tab;
    showTasks(tab);
    DialogAnswerer answerer;
    // With nothing ticked, 删除 shows a prompt instead of deleting; it is answered Ok.
    answerer.pressButton(QDialogButtonBox::Ok);
    tab.findChild<QPushButton *>("pushButtonDel")->click();
    QCOMPARE(answerer.seenTexts(), QStringList{"请选择要删除的单子"});

    check(tab, {"S-1", "S-3"});
    // With S-1 and S-3 ticked, the confirmation is answered Yes and only S-2's row remains.
    answerer.pressButton(QDialogButtonBox::Yes);
    tab.findChild<QPushButton *>("pushButtonDel")->click();
    QCOMPARE(answerer.seenTexts().last(), QString("您确定要删除吗？"));
    QCOMPARE(table(tab)->rowCount(), 1);
    // The task merge lists them again; they stay hidden.
    QCOMPARE(ZxshDB::updateShkjZxshTaskInfos(SqlTest::rowMap({{{"ssid", "S-1"}, {"dealstatus", "3"}},
                                                     {{"ssid", "S-3"}, {"dealstatus", "3"}}}),
                                    "u1"), 0);
    // After the merge marks both deleted tasks status 3, none of the queries under filters "0",
    // "1" and "2" may list them again.
    for (const char *filter : {"0", "1", "2"})
        QCOMPARE(ZxshDB::getShkjZxshTasksByUser("u1", filter).values("ssid").filter("S-1").size()
                     + ZxshDB::getShkjZxshTasksByUser("u1", filter).values("ssid").filter("S-3").size(),
                 0);
}

void tst_FormShkjFree::signedOffActionsRefuse()
{
    addTask("S-1", "2");
    FormShkjFree tab;
    // An empty account stands for being signed off.
    tab.setAccountInfo({});
    DialogAnswerer answerer;
    // One Ok for each of the three refusals that the three buttons below raise.
    for (int i = 0; i < 3; ++i)
        answerer.pressButton(QDialogButtonBox::Ok);
    for (const char *name : {"pushButtonQuery", "pushButtonDel", "pushButtonBatchDown"})
        tab.findChild<QPushButton *>(name)->click();
    const QString refusal = "您现在还没有登录系统，请登录后再操作！";
    QCOMPARE(answerer.seenTexts(), (QStringList{refusal, refusal, refusal}));
    QCOMPARE(answerer.seenTitles(), (QStringList{"提示", "提示", "提示"}));
    // Signed off, the table holds no tasks: cell (3, 3) shows 暂无信息 and the table is disabled.
    QCOMPARE(table(tab)->item(3, 3)->text(), QString("暂无信息"));
    QVERIFY(!table(tab)->isEnabled());
}

void tst_FormShkjFree::singleDownload()
{
    addTask("S-1", "2", 30);
    // Twelve bytes including a NUL and 0xff, with the length given explicitly so the NUL is kept;
    // the saved file must match them byte for byte after the base64 round trip.
    m_server->answerReturn("DlZxshResultFile", result(QByteArray("\x50\x4b\x03\x04-bytes\x00\xff", 12)));
    // The saved export folder makes the dialog propose m_saves.
    QVERIFY(KOVDataBase::updateExportDir(m_saves.path()));
    FormShkjFree tab;
    showTasks(tab);
    QSignalSpy downloaded(&tab, &FormShkjFree::dataDownload);
    DialogAnswerer answerer;
    QString proposed;
    const QString path = m_saves.filePath("mine/result.zip");
    // The chosen folder must exist for the write to succeed.
    QVERIFY(QDir().mkpath(m_saves.filePath("mine")));
    choose(answerer, path, &proposed);
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(table(tab)->cellWidget(0, 10), Qt::LeftButton);
    // The proposed name is zxsh_<usercode>_<ssid>_<province>_<city>_900.zip, placed in the export
    // folder.
    QCOMPARE(proposed, m_saves.path() + "/zxsh_u1_S-1_广东_深圳_900.zip");
    // Verification comes first, with "2,1000,30" and the hash; the download follows, with the ssid
    // and the hash.
    QCOMPARE(ZxshService::methods(*m_server), (QStringList{"UserServiceVerify", "DlZxshResultFile"}));
    QCOMPARE(ZxshService::values(m_server->requests().at(0)), (QStringList{"DlZxshResultFile", "2,1000,30", UserHash}));
    QCOMPARE(ZxshService::values(m_server->requests().at(1)), (QStringList{"S-1", UserHash}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\x50\x4b\x03\x04-bytes\x00\xff", 12));
    // A successful download turns the status to 下载完毕 in blue, emits `dataDownload` once, shows
    // 下载成功！ and stores the chosen file's folder as the new export folder.
    QCOMPARE(text(tab, "S-1", 8), QString("下载完毕"));
    QCOMPARE(table(tab)->item(0, 8)->foreground().color(), QColor(Qt::blue));
    QCOMPARE(downloaded.size(), 1);
    QCOMPARE(answerer.seenTexts().last(), QString("下载成功！"));
    QCOMPARE(KOVDataBase::getExportDir(), m_saves.filePath("mine"));
}

void tst_FormShkjFree::serverNamesThatAreNoPlainNameProposeTheFolderAlone_data()
{
    QTest::addColumn<QString>("ssid");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    // Names that are no plain file name: an ssid climbing out of the folder, a slash in the
    // province, and a newline in the city.
    QTest::newRow("climbing ssid") << "x/../../../.config/autostart/x.desktop" << "广东" << "深圳";
    QTest::newRow("slash in the province") << "S-1" << "a/b" << "深圳";
    QTest::newRow("control character in the city") << "S-1" << "广东" << "深\n圳";
}

void tst_FormShkjFree::serverNamesThatAreNoPlainNameProposeTheFolderAlone()
{
    QFETCH(QString, ssid);
    QFETCH(QString, province);
    QFETCH(QString, city);
    addTask(ssid, "3", 30, QString(), province, city);
    QVERIFY(KOVDataBase::updateExportDir(m_saves.path()));
    FormShkjFree tab;
    showTasks(tab);
    DialogAnswerer answerer;
    QString proposed;
    answerer.handle([&proposed](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        proposed = dialog->directory().absolutePath() + "|" + dialog->findChild<QLineEdit *>("fileNameEdit")->text();
        dialog->reject();
    });
    QTest::mouseClick(table(tab)->cellWidget(0, 10), Qt::LeftButton);
    // Any of these leaves the name field empty, so only the folder is proposed; the dialog is
    // rejected, so the service is never called.
    QCOMPARE(proposed, m_saves.path() + "|");
    QCOMPARE(m_server->requests().size(), 0);
}

void tst_FormShkjFree::signOnChangeEndsABatchDownload()
{
    // Two downloadable tasks, both with slowly answered downloads, so the sign-on can change while
    // a call is in flight.
    addTask("S-02", "2", 30);
    addTask("S-01", "2", 30);
    // The first result arrives slowly: the user signs off and another signs on meanwhile.
    m_server->answerTrickle("DlZxshResultFile", "ssid", "S-01", result("one"), 10);
    m_server->answerTrickle("DlZxshResultFile", "ssid", "S-02", result("two"), 10);
    QVERIFY(KOVDataBase::updateExportDir(m_saves.path()));
    FormShkjFree tab;
    showTasks(tab);
    for (const QString &ssid : {"S-01", "S-02"})
        check(tab, {ssid});
    // Every 5 ms, checks whether a download request has arrived. The first time one has, it
    // records the request count and signs on as u2.
    QTimer poll;
    int requestsAtChange = -1;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (requestsAtChange < 0 && ZxshService::methods(*m_server).contains("DlZxshResultFile")) {
            requestsAtChange = m_server->requests().size();
            tab.setAccountInfo({{"usercode", "u2"}, {"ssohash", "OTHER-HASH"}});
        }
    });
    poll.start(5);
    DialogAnswerer answerer;
    const QString zipPath = m_saves.filePath("batch.zip");
    choose(answerer, zipPath);
    // The click runs the whole batch, including the save dialog answered by `choose`, before
    // returning.
    tab.findChild<QPushButton *>("pushButtonBatchDown")->click();
    poll.stop();

    QVERIFY(requestsAtChange > 0);
    // Waits so that any request sent late would still be recorded.
    QTest::qWait(100);
    // Nothing more of the batch went out, none of it with the new sign-on, nothing was written.
    QCOMPARE(m_server->requests().size(), requestsAtChange);
    for (const SoapTestServer::Request &request : m_server->requests())
        QVERIFY(!ZxshService::values(request).contains("OTHER-HASH"));
    QVERIFY(!QFile::exists(zipPath));
    // Only the save dialog was answered; no result box was shown.
    QCOMPARE(answerer.answered(), 1);
}

void tst_FormShkjFree::singleDownloadProposesTheDesktop()
{
    // Status 3 and no export folder, so the proposal falls back to the desktop under the temporary
    // HOME.
    addTask("S-1", "3", 30);
    FormShkjFree tab;
    showTasks(tab);
    DialogAnswerer answerer;
    QString proposed;
    answerer.handle([&proposed](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        proposed = dialog->directory().absolutePath() + "/"
                   + dialog->findChild<QLineEdit *>("fileNameEdit")->text();
        dialog->reject();
    });
    QTest::mouseClick(table(tab)->cellWidget(0, 10), Qt::LeftButton);
    QCOMPARE(proposed, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                           + "/zxsh_u1_S-1_广东_深圳_900.zip");
    // Cancelled: nothing asked of the service.
    QCOMPARE(m_server->requests().size(), 0);
}

void tst_FormShkjFree::singleDownloadRefusedOrUnwritable_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("refused check") << true;
    QTest::newRow("unwritable path") << false;
}

void tst_FormShkjFree::singleDownloadRefusedOrUnwritable()
{
    QFETCH(bool, refused);
    addTask("S-1", "2", 30);
    // Refused: verification fails with the reply's message and no download follows. Unwritable:
    // the download happens, but writing into a missing folder fails.
    if (refused)
        m_server->answerReturn("UserServiceVerify", ZxshService::failure("余额不足"));
    FormShkjFree tab;
    showTasks(tab);
    QSignalSpy downloaded(&tab, &FormShkjFree::dataDownload);
    DialogAnswerer answerer;
    const QString path = m_saves.filePath("missing-folder/r.zip");
    choose(answerer, path);
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(table(tab)->cellWidget(0, 10), Qt::LeftButton);
    // The texts after the first one recorded must be exactly the failure message.
    QCOMPARE(answerer.seenTexts().mid(1), QStringList{refused ? "余额不足" : "文件保存失败！"});
    QCOMPARE(ZxshService::count(*m_server, "DlZxshResultFile"), refused ? 0 : 1);
    QVERIFY(!QFileInfo::exists(path));
    // Either failure leaves the status 处理完毕 and emits no `dataDownload`.
    QCOMPARE(text(tab, "S-1", 8), QString("处理完毕"));
    QCOMPARE(downloaded.size(), 0);
}

void tst_FormShkjFree::batchDownload_data()
{
    QTest::addColumn<int>("tasks");
    QTest::addColumn<Special>("special"); // row -> "1" unprocessed, "31"/"30" days old, "refused", "../../x"
    QTest::addColumn<QString>("name");                 // proposed name, "" when refused before it
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("entries");
    // Eleven tasks: the name lists the first ten ssids, then "_more" and the count.
    QTest::newRow("two") << 2 << Special() << "batch_S-01_S-02_2" << "您选择2个文件，2个文件下载成功！" << 2;
    QTest::newRow("eleven") << 11 << Special()
                            << "batch_S-01_S-02_S-03_S-04_S-05_S-06_S-07_S-08_S-09_S-10_more_11"
                            << "您选择11个文件，11个文件下载成功！" << 11;
    // A 30-day-old task is still allowed; the 31-day case refuses the whole batch before the save
    // dialog, naming the task by its position in the selection.
    QTest::newRow("30 days") << 1 << Special{{0, "30"}} << "batch_S-01_1" << "您选择1个文件，1个文件下载成功！" << 1;
    QTest::newRow("31 days") << 2 << Special{{1, "31"}} << ""
                             << "您选择第2个文件，已经过期（有效期1个月），无法下载！\r\n" << 0;
    // Each unusable task gets its own line ending in "\r\n", in selection order, and nothing is
    // downloaded.
    QTest::newRow("unprocessed and expired") << 5 << Special{{2, "1"}, {4, "31"}} << ""
                                             << "您选择第3个文件，还未处理完毕，无法下载！\r\n"
                                                "您选择第5个文件，已经过期（有效期1个月），无法下载！\r\n"
                                             << 0;
    QTest::newRow("none") << 0 << Special() << "" << "请选择要下载的数据！" << 0;
    // The download of S-02 fails, so three are chosen, two succeed, and the zip holds two entries.
    QTest::newRow("one refused") << 3 << Special{{1, "refused"}} << "batch_S-01_S-02_S-03_3"
                                 << "您选择3个文件，2个文件下载成功！" << 2;
    // A server file name of "../../x" is still packed (two entries) but must not be written
    // outside the temporary folder.
    QTest::newRow("name climbing out") << 2 << Special{{0, "../../x"}, {1, "../../x"}} << "batch_S-01_S-02_2"
                                       << "您选择2个文件，2个文件下载成功！" << 2;
}

void tst_FormShkjFree::batchDownload()
{
    QFETCH(int, tasks);
    QFETCH(Special, special);
    QFETCH(QString, name);
    QFETCH(QString, box);
    QFETCH(int, entries);
    // Ordered one minute apart, so that the getter's order is known: the last read first.
    QStringList ssids;
    // Inserted from the highest number down. Since the getter lists the last one read first, row r
    // shows S-(r+1), and the special map key r marks that row.
    for (int i = tasks; i >= 1; --i) {
        const QString ssid = QString("S-%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString mark = special.value(i - 1);
        // Age 31, 30 or 5 days; a mark of "1" inserts the task with status 1 instead of 2.
        const int age = mark == "31" ? 31 : mark == "30" ? 30 : 5;
        addTask(ssid, mark == "1" ? "1" : "2", 30, daysAgo(age));
        if (mark == "refused")
            m_server->answerReturn("UserServiceVerify", "funcArgs", "2,1000,30", R"({"rtnCode":1})");
        // Each download returns its own ssid as content, under the file name the mark gives.
        m_server->answerReturn("DlZxshResultFile", "ssid", ssid,
                               result(ssid.toLatin1(), mark == "../../x" ? "../../x" : "r.zip"));
    }
    if (special.values().contains("refused"))
        m_server->answerReturn("DlZxshResultFile", "ssid", "S-02", ZxshService::failure("已过期"));
    QVERIFY(KOVDataBase::updateExportDir(m_saves.path()));
    FormShkjFree tab;
    showTasks(tab);
    QStringList order;
    // The `tasks` guard keeps the loop from reading rows when no tasks were added, so `order`
    // stays empty.
    for (int row = 0; row < table(tab)->rowCount() && tasks; ++row)
        order << table(tab)->item(row, 0)->data(Qt::UserRole).toString();
    // The getter lists the task read last first; the rows follow it.
    for (const QString &ssid : order)
        check(tab, {ssid});
    QCOMPARE(order.size(), tasks);

    DialogAnswerer answerer;
    QString proposed;
    // Each data row writes its own zip, named after the data tag.
    const QString zipPath = m_saves.filePath(QString("out-%1.zip").arg(QTest::currentDataTag()));
    // The save dialog is answered only when a name is expected; refusals come before it.
    if (!name.isEmpty())
        choose(answerer, zipPath, &proposed);
    // Two Ok answers for the boxes the batch may show.
    answerer.pressButton(QDialogButtonBox::Ok);
    answerer.pressButton(QDialogButtonBox::Ok);
    tab.findChild<QPushButton *>("pushButtonBatchDown")->click();
    QCOMPARE(answerer.seenTexts().last(), box);
    // A batch refused before the save dialog sends nothing to the service.
    if (name.isEmpty()) {
        QCOMPARE(m_server->requests().size(), 0);
        return;
    }
    // The name lists the ssids in table order.
    QString expected = "batch";
    for (int i = 0; i < qMin(10, order.size()); ++i)
        expected += "_" + order.at(i);
    // The proposal is <export folder>/batch_<first ten ssids>[_more]_<count>, for example
    // "batch_S-01_S-02_2".
    QCOMPARE(name.section('_', 0, 0), QString("batch"));
    QCOMPARE(proposed, m_saves.path() + "/" + expected + (order.size() > 10 ? "_more" : "") + "_"
                           + QString::number(order.size()));
    QCOMPARE(answerer.seenTitles().last(), QString("结果"));
    // Unpacks the written zip and counts one entry per downloaded task.
    QTemporaryDir unpacked;
    UnZip unzip;
    QCOMPARE(unzip.openArchive(zipPath), UnZip::Ok);
    QCOMPARE(unzip.extractAll(unpacked.path()), UnZip::Ok);
    QCOMPARE(filesUnder(unpacked.path()).size(), entries);
    // Nothing lands outside the application's temporary folder.
    QVERIFY(!QFileInfo::exists(TempFolder::path() + "/../x"));
    QVERIFY(!QFileInfo::exists(QDir::tempPath() + "/x"));
    // The refused S-02 stays 处理完毕, while every other task becomes 下载完毕.
    for (const QString &ssid : order) {
        const bool refusedTask = ssid == "S-02" && special.values().contains("refused");
        QCOMPARE(text(tab, ssid, 8), refusedTask ? QString("处理完毕") : QString("下载完毕"));
    }
    // The batch button is enabled again once the batch ends.
    QVERIFY(tab.findChild<QPushButton *>("pushButtonBatchDown")->isEnabled());
}

void tst_FormShkjFree::batchKeepsItsTasksThroughAReloadUnderTheSaveDialog()
{
    addTask("S-1", "2");
    addTask("S-2", "2");
    m_server->answerReturn("DlZxshResultFile", "ssid", "S-1", result("one"));
    m_server->answerReturn("DlZxshResultFile", "ssid", "S-2", result("two"));
    FormShkjFree tab;
    showTasks(tab);
    check(tab, {"S-1", "S-2"});
    DialogAnswerer answerer;
    const QString zipPath = m_saves.filePath("reload.zip");
    QStringList tickedUnderTheDialog;
    answerer.handle([&](QWidget *widget) {
        // A sync pass reloads the list while the dialog is open: the ticks stay.
        tab.onDataUpdated();
        tickedUnderTheDialog = ticked(tab);
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(zipPath);
        static_cast<QDialog *>(dialog)->accept();
    });
    // One Ok answers the result box.
    answerer.pressButton(QDialogButtonBox::Ok);
    tab.findChild<QPushButton *>("pushButtonBatchDown")->click();
    QCOMPARE(answerer.seenTexts().last(), QString("您选择2个文件，2个文件下载成功！"));
    QCOMPARE(ZxshService::count(*m_server, "DlZxshResultFile"), 2);
    // Both ticks survived the reload inside the dialog, and both tasks were downloaded.
    QCOMPARE(tickedUnderTheDialog, (QStringList{"S-1", "S-2"}));
    // And after the batch's own reload.
    QCOMPARE(ticked(tab), (QStringList{"S-1", "S-2"}));
}

void tst_FormShkjFree::batchEndsWhenTheSignOnChanges()
{
    addTask("S-1", "2");
    addTask("S-2", "2");
    // The results arrive slowly; another user signs on while the first call runs.
    m_server->answerTrickle("DlZxshResultFile", "ssid", "S-1", result("one"), 20);
    m_server->answerTrickle("DlZxshResultFile", "ssid", "S-2", result("two"), 20);
    QVERIFY(KOVDataBase::updateExportDir(m_saves.path()));
    FormShkjFree tab;
    showTasks(tab);
    check(tab, {"S-1", "S-2"});
    DialogAnswerer answerer;
    const QString zipPath = m_saves.filePath("switched.zip");
    choose(answerer, zipPath);
    QTimer signOn;
    // Once the first request has arrived, the timer stops and signs on as u2 with another hash.
    connect(&signOn, &QTimer::timeout, &tab, [this, &signOn, &tab] {
        if (m_server->requests().isEmpty())
            return;
        signOn.stop();
        tab.setAccountInfo({{"usercode", "u2"}, {"ssohash", "HASH-other"}});
    });
    signOn.start(5);
    tab.findChild<QPushButton *>("pushButtonBatchDown")->click();

    // Some requests went out, none of them with the new hash, and at most one download was sent.
    QVERIFY(!m_server->requests().isEmpty());
    for (const SoapTestServer::Request &request : m_server->requests())
        QVERIFY(!ZxshService::values(request).contains("HASH-other"));
    QVERIFY(ZxshService::count(*m_server, "DlZxshResultFile") <= 1);
    // No zip was written, both tasks still have status 2, and the batch button is enabled again.
    QVERIFY(!QFile::exists(zipPath));
    QCOMPARE(SqlTest::value("select group_concat(DEALSTATUS) from user.SHKJ_ZXSH_TASK").toString(), QString("2,2"));
    QVERIFY(tab.findChild<QPushButton *>("pushButtonBatchDown")->isEnabled());
}

KOV_WIDGET_TEST_MAIN(tst_FormShkjFree)
#include "tst_FormShkjFree.moc"
