#include <abuse/FormWoolFinished.h>

#include "WoolService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <HeldDatabase.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <HeldRead.h>
#include <LifetimeProbe.h>
#include <ListShown.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <TimeColumns.h>
#include <WidgetTest.h>

#include <database/KOVDataBase.h>
#include <kovzip/UnZip.h>
#include <shared/checktabs/FinishedModel.h>
#include <shared/common/ListReader.h>

#include <QCoreApplication>
#include <QDate>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

using Row = QMap<QString, QString>;

class tst_FormWoolFinished : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void formHasTheStatisticsPanel();
    void filtersAndCells();
    void timeColumnsSortByTheirText_data();
    void timeColumnsSortByTheirText();
    void aHeavyUsersListMakesTheWidgetsOfTheRowsInView();
    void pagingFromTopToEndKeepsTheWidgetsOfAScreen();
    void refreshesKeepTheRowsInView();
    void refreshOfTheSameListLeavesRowsAndWidgets();
    void refreshAfterOneTaskChangedRedrawsThatRowOnly();
    void refreshOfManyScatteredChangesLaysTheListAnew_data();
    void refreshOfManyScatteredChangesLaysTheListAnew();
    void rowsOfOneKeyLeaveNoStaleRow();
    void theListIsReadOffTheWindowsThread();
    void aTabGoneDuringItsReadLeavesNoThreadBehind();
    void aReadThatTheTabOutlivedIsReadAgain_data();
    void aReadThatTheTabOutlivedIsReadAgain();
    void refreshesAskedDuringASlowReadEndWithTheLastList();
    void aChangedListKeepsEveryRowOfAWideSelection();
    void singleDownloadFetchesOnceThenCopiesTheCache();
    void tasksWhoseNamesWouldJoinAlikeKeepTheirOwnCache();
    void failedDownloads_data();
    void failedDownloads();
    void aResultNoTaskTookLeavesNoCachedCopy_data();
    void aResultNoTaskTookLeavesNoCachedCopy();
    void batchDownloadArchivesTheResultsFetched_data();
    void batchDownloadArchivesTheResultsFetched();
    void destroyingTheTabDuringADownload();
    void batchEndsWhenTheSignOnChanges();
    void statisticsOfAClickedRow_data();
    void statisticsOfAClickedRow();
    void signingOutResetsTheStatistics();
    void destructorLogs();
    void closeSignOffAndQuitLetGoOfTheReadInHand_data();
    void closeSignOffAndQuitLetGoOfTheReadInHand();

private:
    std::unique_ptr<FormWoolFinished> signedOnTab();
    static int rowOf(QTableView *table, const QString &taskId);
    // Answers the next save dialog with path; the proposed path goes to proposal.
    static void answerSave(DialogAnswerer &answerer, const QString &path, QString *proposal = nullptr);
    QString cacheFolder() const;

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    QTemporaryDir m_files;
    QString m_userCode;

    // A row of counts as the table holds them: the texts as user data.
    // Shows one task of these counts in tab, signed on.
    void putCounts(FormWoolFinished &tab, const QString &total, const QString &normal,
                          const QString &abnormal, const QString &unknown);
    static QString text(FormWoolFinished &tab, const char *name)
    {
        return tab.findChild<QLabel *>(name)->text();
    }
    static int width(FormWoolFinished &tab, const char *name)
    {
        return tab.findChild<QLabel *>(name)->maximumWidth();
    }
};

namespace {

const QByteArray ResultBytes("PK-result-of-the-check");

// The tab whose list reads wait at a gate until the test opens it (the tab opens it as it goes),
// and note the thread they ran on.
class GatedTab : public FormWoolFinished
{
public:
    ~GatedTab() override { open(); }

    // Lets every read waiting or to come run, until shut() while none runs.
    void open() { m_gate->release(1); }
    void shut() { m_gate->acquire(1); }
    QThread *readOn() const { return *m_thread; }

protected:
    TaskReading finishedTasks(const QString &userCode, const QString &isdeliver) const override
    {
        const TaskReading read = FormWoolFinished::finishedTasks(userCode, isdeliver);
        return [read, gate = m_gate, thread = m_thread] {
            // Within the test's bound: a read on the window's thread would wait here for good.
            if (gate->tryAcquire(1, TestBound::remainingMs()))
                gate->release(1);
            *thread = QThread::currentThread();
            return read();
        };
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<QThread *>> m_thread = std::make_shared<std::atomic<QThread *>>(nullptr);
};

// The tasks a table shows, each as its key and download mark, sorted; "placeholder" when none.
QStringList shownTasks(QTableView *table)
{
    if (!table->isEnabled())
        return {QStringLiteral("placeholder")};
    QStringList tasks;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        tasks << table->model()->index(row, 0).data(Qt::UserRole).toString() + QLatin1Char(':')
                     + table->model()->index(row, 1).data(Qt::UserRole).toString();
    tasks.sort();
    return tasks;
}

// A finished task as the service lists it.
QMap<QString, QString> finishedTask(const QString &taskId, const QString &isDeliver, const QString &feeCount = "12",
                                    const QString &zcsl = "1")
{
    return {{"taskid", taskId}, {"isdeliver", isDeliver}, {"hmzs", "3"}, {"zcsl", zcsl},
            {"ycsl", "1"}, {"wzsl", "1"}, {"feecount", feeCount}, {"origfilename", "f" + taskId},
            {"finishtime", "2026-12-0" + taskId.right(1)}, {"settlefee", "1.5"}};
}

void addFinished(const QString &taskId, const QString &isDeliver, const QString &userCode,
                 const QString &feeCount = "12", const QString &zcsl = "1")
{
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(
        SqlTest::rowMap({finishedTask(taskId, isDeliver, feeCount, zcsl)}), userCode), 0);
}

QString resultReply(int code = 1, const QByteArray &content = ResultBytes)
{
    return QStringLiteral(R"({"rtnCode":%1,"rtnMemo":"结果未生成","fileName":"r.zip","fileContent":"%2","fcEncodeType":"base64"})")
        .arg(code)
        .arg(QString::fromLatin1(content.toBase64()));
}

} // namespace

void tst_FormWoolFinished::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(m_files.isValid());
    // The cache lies in the user folder beside the program folder: a user of this run.
    m_userCode = QStringLiteral("tst-wool-%1").arg(QCoreApplication::applicationPid());
}

void tst_FormWoolFinished::init()
{
    QVERIFY(SqlTest::exec("delete from user.WOOL_CHECK_FINISHED"));
    m_server = std::make_unique<SoapTestServer>();
    WoolService::pointAt(*m_server);
    m_server->answerReturn("DlfhymResultFile", resultReply());
}

void tst_FormWoolFinished::cleanupTestCase()
{
    QDir(QCoreApplication::applicationDirPath() + "/../Data/" + m_userCode).removeRecursively();
}

QString tst_FormWoolFinished::cacheFolder() const
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../Data/" + m_userCode + "/cache/Wool/download/"
                           + QDate::currentDate().toString("yyyyMM"));
}

std::unique_ptr<FormWoolFinished> tst_FormWoolFinished::signedOnTab()
{
    auto tab = std::make_unique<FormWoolFinished>();
    tab->resize(816, 571);
    tab->setAccountInfo({{"usercode", m_userCode}, {"ssohash", "S-7"}});
    if (!ListShown::refreshed(*tab))
        QTest::qFail("the tab did not show its list", __FILE__, __LINE__);
    return tab;
}

int tst_FormWoolFinished::rowOf(QTableView *table, const QString &taskId)
{
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        if (table->model()->index(row, 0).data(Qt::UserRole).toString() == taskId)
            return row;
    }
    return -1;
}

void tst_FormWoolFinished::answerSave(DialogAnswerer &answerer, const QString &path, QString *proposal)
{
    answerer.handle([path, proposal](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("另存为"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (proposal)
            *proposal = name->text();
        name->setText(path);
        // done() takes the typed name as it is, without the dialog's own checks.
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
}

void tst_FormWoolFinished::filtersAndCells()
{
    addFinished("11", "1", m_userCode, "9", "9");
    addFinished("12", "0", m_userCode, "12", "12");
    addFinished("13", "2", m_userCode, "100", "100");
    addFinished("14", "0", "other");
    auto tab = signedOnTab();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    QCOMPARE(table->model()->rowCount(), 3);
    QCOMPARE(table->indexWidget(table->model()->index(rowOf(table, "11"), 1))->toolTip(), QString("已下载"));
    QCOMPARE(table->indexWidget(table->model()->index(rowOf(table, "12"), 1))->toolTip(), QString("未下载"));
    QCOMPARE(table->indexWidget(table->model()->index(rowOf(table, "13"), 1))->toolTip(), QString());
    // "计费数量" sorts by number, "正常数量" as text.
    table->sortByColumn(7, Qt::AscendingOrder);
    QCOMPARE(rowOf(table, "11"), 0);
    table->sortByColumn(8, Qt::AscendingOrder);
    QCOMPARE(rowOf(table, "11"), 2);

    // Task 11 selected, 13 ticked: both return after a refresh, 11 with its statistics.
    table->selectRow(rowOf(table, "11"));
    table->model()->setData(table->model()->index(rowOf(table, "13"), 0), Qt::Checked, Qt::CheckStateRole);
    QVERIFY(ListShown::refreshed(*tab));
    QVERIFY(table->selectionModel()->isSelected(table->model()->index(rowOf(table, "11"), 0)));
    QCOMPARE(Qt::CheckState(table->model()->index(rowOf(table, "13"), 0).data(Qt::CheckStateRole).toInt()), Qt::Checked);
    QCOMPARE(text(*tab, "labelZc"), QString("正常: 9 (300%)"));
    QVERIFY(Screenshot::save(tab.get(), "KOVWool"));

    // The filters read the download mark.
    QVERIFY(ListShown::after(*tab, [&] { tab->findChild<QRadioButton *>("radioButtonUndown")->click(); }));
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(rowOf(table, "12"), 0);
    QVERIFY(ListShown::after(*tab, [&] { tab->findChild<QRadioButton *>("radioButtonDown")->click(); }));
    QCOMPARE(rowOf(table, "11"), 0);
    QCOMPARE(table->model()->rowCount(), 1);
}

void tst_FormWoolFinished::timeColumnsSortByTheirText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::newRow("提交时间 ascending") << "createtime" << 4 << false;
    QTest::newRow("提交时间 descending") << "createtime" << 4 << true;
    QTest::newRow("完成时间 ascending") << "finishtime" << 5 << false;
    QTest::newRow("完成时间 descending") << "finishtime" << 5 << true;
}

// A click on a time's header sorts the tasks by the time's text: the services' times in time
// order, whatever else a time holds as text.
void tst_FormWoolFinished::timeColumnsSortByTheirText()
{
    QFETCH(QString, key);
    QFETCH(int, column);
    QFETCH(bool, descending);
    const QStringList times = TimeColumns::times();
    QList<Row> tasks;
    for (int i = 0; i < times.size(); ++i)
        tasks << Row{{"taskid", QString::number(81 + i)}, {"isdeliver", "0"}, {key, times.at(i)}};
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap(tasks), m_userCode), 0);
    auto tab = signedOnTab();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    table->sortByColumn(column, order);
    QCOMPARE(TimeColumns::shown(table, column), TimeColumns::sorted(order));
}

// 20,000 finished tasks: only the rows in view get their download mark and button, since Qt
// walks every cell widget of a view for each one it shows; a scroll brings the widgets of the
// rows it shows, and a task out of view keeps its mark for the filters.
void tst_FormWoolFinished::aHeavyUsersListMakesTheWidgetsOfTheRowsInView()
{
    QList<QMap<QString, QString>> tasks;
    for (int i = 0; i < 20000; ++i)
        tasks << QMap<QString, QString>{{"taskid", QString::number(100000 + i)}, {"isdeliver", i % 2 ? "0" : "1"},
                                        {"hmzs", "3"}, {"feecount", "12"}, {"origfilename", "f"}};
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap(tasks), m_userCode), 0);
    auto tab = signedOnTab();
    tab->show();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    QCOMPARE(table->model()->rowCount(), 20000);
    const auto cellWidgets = [table] {
        return table->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    const auto inView = [table] {
        for (int row : {table->rowAt(0), table->rowAt(table->viewport()->height() - 1)}) {
            const auto *mark = qobject_cast<QLabel *>(table->indexWidget(table->model()->index(row, 1)));
            const bool delivered = table->model()->index(row, 0).data(Qt::UserRole).toInt() % 2 == 0;
            if (!mark || mark->toolTip() != (delivered ? "已下载" : "未下载")
                || !qobject_cast<QPushButton *>(table->indexWidget(table->model()->index(row, table->model()->columnCount() - 1))))
                return false;
        }
        return true;
    };
    QVERIFY2(cellWidgets() < 200, qPrintable(QString::number(cellWidgets())));
    QVERIFY(inView());
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
    QVERIFY(inView());
    QVERIFY2(cellWidgets() < 200, qPrintable(QString::number(cellWidgets())));

    QVERIFY(ListShown::after(*tab, [&] { tab->findChild<QRadioButton *>("radioButtonDown")->click(); }));
    QCOMPARE(table->model()->rowCount(), 10000);
}

// PageDown from the first row to the last: each page brings the widgets of its rows, and
// those of the rows it leaves go, so that a page costs the same wherever the user is.
void tst_FormWoolFinished::pagingFromTopToEndKeepsTheWidgetsOfAScreen()
{
    QList<QMap<QString, QString>> tasks;
    for (int i = 0; i < 3000; ++i)
        tasks << QMap<QString, QString>{{"taskid", QString::number(100000 + i)}, {"isdeliver", i % 2 ? "0" : "1"},
                                        {"hmzs", "3"}, {"feecount", "12"}, {"origfilename", "f"}};
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap(tasks), m_userCode), 0);
    auto tab = signedOnTab();
    tab->show();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    const auto cellWidgets = [table] {
        return table->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    table->setCurrentIndex(table->model()->index(0, 3));
    int most = cellWidgets();
    int pages = 0;
    while (table->currentIndex().row() < table->model()->rowCount() - 1 && pages < 3000) {
        QTest::keyClick(table, Qt::Key_PageDown);
        // Released widgets go once the event loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        most = qMax(most, cellWidgets());
        ++pages;
    }
    QCOMPARE(table->currentIndex().row(), table->model()->rowCount() - 1);
    const int last = table->rowAt(table->viewport()->height() - 1) < 0 ? table->model()->rowCount() - 1
                                                                        : table->rowAt(table->viewport()->height() - 1);
    QVERIFY(qobject_cast<QPushButton *>(table->indexWidget(table->model()->index(last, table->model()->columnCount() - 1))));
    // Two widgets a row, a screen of rows and the rows of a page on its way.
    QVERIFY2(most < 200, qPrintable(QString("%1 widgets after %2 pages").arg(most).arg(pages)));
}

// The user chose task 100002 and scrolled away from it to read others. A refresh every few
// seconds leaves the table where the user reads, tasks coming in or not, and 100002 chosen.
void tst_FormWoolFinished::refreshesKeepTheRowsInView()
{
    QList<QMap<QString, QString>> tasks;
    for (int i = 0; i < 300; ++i)
        tasks << QMap<QString, QString>{{"taskid", QString::number(100000 + i)}, {"isdeliver", "1"},
                                        {"hmzs", "3"}, {"feecount", "12"}, {"origfilename", "f"}};
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap(tasks), m_userCode), 0);
    auto tab = signedOnTab();
    tab->show();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    tab->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.get()));
    table->setFocus();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(rowOf(table, "100002"), 3)).center());
    KOV_TRY_VERIFY(table->hasFocus());
    table->verticalScrollBar()->setValue(150);
    const QString top = table->model()->index(table->rowAt(0), 0).data(Qt::UserRole).toString();

    for (int refresh = 1; refresh <= 3; ++refresh) {
        if (refresh != 2)
            addFinished(QString::number(900 + refresh), "1", m_userCode);
        QVERIFY(ListShown::refreshed(*tab));
        // The keyboard's place comes back once the event loop runs.
        QCoreApplication::processEvents();
        const QString context = QStringLiteral("refresh %1").arg(refresh);
        QVERIFY2(table->model()->index(table->rowAt(0), 0).data(Qt::UserRole).toString() == top, qPrintable(context));
        const QModelIndexList selected = table->selectionModel()->selectedRows();
        QVERIFY2(selected.size() == 1 && selected.first().row() == rowOf(table, "100002"), qPrintable(context));
        QVERIFY2(table->currentIndex().row() == rowOf(table, "100002"), qPrintable(context));
    }
}

// The sync refreshes the tab every few seconds while a task runs, mostly with the same list:
// such a refresh leaves every row's cells and widgets as they are; a changed list shows.
void tst_FormWoolFinished::refreshOfTheSameListLeavesRowsAndWidgets()
{
    for (int i = 0; i < 5; ++i)
        addFinished(QString::number(10 + i), i % 2 ? "0" : "1", m_userCode);
    auto tab = signedOnTab();
    tab->show();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    const auto cells = [table] {
        QList<const void *> cells;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            for (int column = 0; column < table->model()->columnCount(); ++column)
                cells << table->indexWidget(table->model()->index(row, column));
        }
        return cells;
    };
    // The cells are the model's: a refresh that leaves them emits no change.
    QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(table->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(table->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(table->model(), &QAbstractItemModel::layoutChanged);
    const QList<const void *> before = cells();
    QVERIFY(before.contains(table->indexWidget(table->model()->index(0, table->model()->columnCount() - 1))));
    // The list read is known by its digest: nothing is planned for it, nothing applied.
    const auto *model = qobject_cast<checktabs::FinishedModel *>(
        qobject_cast<QSortFilterProxyModel *>(table->model())->sourceModel());
    const quint64 listsShown = model->version();
    QVERIFY(ListShown::refreshed(*tab));
    QCOMPARE(cells(), before);
    QCOMPARE(changed.count() + reset.count() + inserted.count() + moved.count(), 0);
    QCOMPARE(model->version(), listsShown);

    addFinished("19", "1", m_userCode);
    QVERIFY(ListShown::refreshed(*tab));
    QCOMPARE(table->model()->rowCount(), 6);
    QVERIFY(rowOf(table, "19") >= 0);
}

void tst_FormWoolFinished::singleDownloadFetchesOnceThenCopiesTheCache()
{
    addFinished("21", "0", m_userCode);
    auto tab = signedOnTab();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    const QString target = m_files.filePath("result.zip");
    {
        DialogAnswerer answerer;
        QString proposal;
        answerSave(answerer, target, &proposal);
        answerer.pressButton(QDialogButtonBox::Ok);
        tab->on_tableWidget_cellDoubleClicked(rowOf(table, "21"), 3);
        QCOMPARE(QFileInfo(proposal).fileName(), QString("wool_21"));
        QCOMPARE(answerer.seenTitles().mid(1), QStringList{"结果"});
        QCOMPARE(answerer.seenTexts().mid(1), QStringList{"单子下载成功"});
    }
    const auto requests = WoolService::requestsOf(*m_server, "DlfhymResultFile");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(WoolService::arguments(requests.first()), (Row{{"taskid", "21"}, {"userHash", "S-7"}}));
    QCOMPARE(FileTest::content(target), ResultBytes);
    const QString cached = KOVDataBase::getWoolCachePath("21");
    QCOMPARE(QFileInfo(cached).absoluteFilePath(), cacheFolder() + "/21/result.zip");
    QCOMPARE(FileTest::content(cached), ResultBytes);
    QCOMPARE(KOVDataBase::getWoolCheckFinishInfos(m_userCode, "1").value("taskid"), QString("21"));

    // Again: the cached copy replaces the target, without a call.
    FileTest::writeText(target, "older");
    {
        DialogAnswerer answerer;
        answerSave(answerer, target);
        answerer.pressButton(QDialogButtonBox::Ok);
        tab->on_tableWidget_cellDoubleClicked(rowOf(table, "21"), 0);
        QCOMPARE(answerer.seenTitles().mid(1), QStringList{"提示"});
        QCOMPARE(answerer.seenTexts().mid(1), QStringList{"下载成功！"});
    }
    QCOMPARE(WoolService::requestsOf(*m_server, "DlfhymResultFile").size(), 1);
    QCOMPARE(FileTest::content(target), ResultBytes);
}

// Task 1 saved as "2_r.zip" and task 1_2 saved as "r.zip": each is fetched once, then saved
// again from its cached copy, never the other's.
void tst_FormWoolFinished::tasksWhoseNamesWouldJoinAlikeKeepTheirOwnCache()
{
    const QList<QPair<QString, QString>> saves{{"1", "2_r.zip"}, {"1_2", "r.zip"}};
    for (const auto &save : saves) {
        addFinished(save.first, "0", m_userCode);
        m_server->answerReturn("DlfhymResultFile", "taskid", save.first, resultReply(1, "result of " + save.first.toUtf8()));
    }
    auto tab = signedOnTab();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &save : saves) {
            const QString target = m_files.filePath(QStringLiteral("joined%1/").arg(pass) + save.second);
            QVERIFY(QDir().mkpath(QFileInfo(target).path()));
            DialogAnswerer answerer;
            answerSave(answerer, target);
            answerer.pressButton(QDialogButtonBox::Ok);
            tab->on_tableWidget_cellDoubleClicked(rowOf(table, save.first), 0);
            QCOMPARE(answerer.seenTexts().constLast(), pass == 0 ? QStringLiteral("单子下载成功") : QStringLiteral("下载成功！"));
            QCOMPARE(FileTest::content(target), "result of " + save.first.toUtf8());
        }
    }
    QCOMPARE(WoolService::requestsOf(*m_server, "DlfhymResultFile").size(), 2);
    QCOMPARE(QFileInfo(KOVDataBase::getWoolCachePath("1")).absoluteFilePath(), cacheFolder() + "/1/2_r.zip");
    QCOMPARE(QFileInfo(KOVDataBase::getWoolCachePath("1_2")).absoluteFilePath(), cacheFolder() + "/1_2/r.zip");
}

void tst_FormWoolFinished::failedDownloads_data()
{
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("calls");
    QTest::newRow("code 2") << "31" << true << "f.zip" << "结果未生成" << 1;
    QTest::newRow("unwritable path") << "32" << false << "missing/folder/r.zip" << "文件保存失败！" << 1;
    QTest::newRow("task id naming another folder") << "../x" << false << "f.zip" << "文件保存失败！" << 0;
    // 255 bytes typed, and the extension past the file system's 255.
    QTest::newRow("name too long") << "33" << false << QString(85, QChar(0x53F7)) + QStringLiteral(".zip")
                                   << "文件保存失败：文件名或路径太长！" << 1;
}

void tst_FormWoolFinished::failedDownloads()
{
    QFETCH(QString, taskId);
    QFETCH(bool, refused);
    QFETCH(QString, target);
    QFETCH(QString, message);
    QFETCH(int, calls);
    if (refused)
        m_server->answerReturn("DlfhymResultFile", resultReply(2));
    addFinished(taskId, "0", m_userCode);
    auto tab = signedOnTab();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    const QString path = m_files.filePath(target);
    QFile::remove(path);
    DialogAnswerer answerer;
    answerSave(answerer, path);
    answerer.pressButton(QDialogButtonBox::Ok);
    tab->on_tableWidget_cellDoubleClicked(rowOf(table, taskId), 0);
    QCOMPARE(answerer.seenTitles().mid(1), QStringList{"结果"});
    QCOMPARE(answerer.seenTexts().mid(1), QStringList{message});
    QCOMPARE(WoolService::requestsOf(*m_server, "DlfhymResultFile").size(), calls);
    QVERIFY(!QFile::exists(path));
    QVERIFY(KOVDataBase::getWoolCachePath(taskId).isEmpty());
    QCOMPARE(KOVDataBase::getWoolCheckFinishInfos(m_userCode, "0").value("taskid"), taskId);
    QVERIFY(!QFile::exists(m_files.filePath("x")));
}

void tst_FormWoolFinished::aResultNoTaskTookLeavesNoCachedCopy_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("task removed by the sync") << false;
    QTest::newRow("database held by another program") << true;
}

// The task's row goes (the sync removed it) or cannot be written (another program reads the
// file) while its result is fetched: the user's file is saved, but the cached copy that no row
// names is removed, and the task stays to be fetched again; the user is told both.
void tst_FormWoolFinished::aResultNoTaskTookLeavesNoCachedCopy()
{
    QFETCH(bool, held);
    addFinished("51", "0", m_userCode);
    auto tab = signedOnTab();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    const QString target = m_files.filePath("unrecorded.zip");
    std::optional<HeldDatabase> holder;
    DebugCapture capture;
    {
        DialogAnswerer answerer;
        answerer.setScreenshotLibrary(QStringLiteral("KOVWool"));
        // While the user chooses where to save.
        answerer.setInspector([&](QWidget *widget) {
            if (!qobject_cast<QFileDialog *>(widget))
                return;
            if (held)
                holder.emplace(m_database->userDir() + "/user.db");
            else
                QCOMPARE(KOVDataBase::delWoolByID("51"), 0);
        });
        answerSave(answerer, target);
        answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("not-recorded"));
        tab->on_tableWidget_cellDoubleClicked(rowOf(table, "51"), 0);
        QCOMPARE(answerer.seenTexts().mid(1),
                 QStringList{"单子下载成功，文件已保存到：\n" + QDir::toNativeSeparators(target)
                             + "\n但单子的下载状态未能保存，仍显示为未下载，可再次下载。"});
    }
    QVERIFY(!held || holder->isHeld());
    holder.reset();
    QCOMPARE(FileTest::content(target), ResultBytes);
    QVERIFY(QDir(cacheFolder() + "/51").entryList(QDir::Files).isEmpty());
    QVERIFY(KOVDataBase::getWoolCachePath("51").isEmpty());
    QCOMPARE(capture.text().count("not recorded, removed"), 1);
    QCOMPARE(KOVDataBase::getWoolCheckFinishInfos(m_userCode, "0").value("taskid"), held ? QString("51") : QString());
}

void tst_FormWoolFinished::batchDownloadArchivesTheResultsFetched_data()
{
    QTest::addColumn<bool>("held"); // another program reads user.db from the save dialog on
    QTest::addColumn<QString>("message");
    QTest::newRow("tasks marked") << false << "您选择3个文件，2个文件下载成功！";
    QTest::newRow("tasks that cannot be marked")
        << true << "您选择3个文件，2个文件下载成功！其中2个单子的下载状态未能保存，仍显示为未下载，可再次下载。";
}

void tst_FormWoolFinished::batchDownloadArchivesTheResultsFetched()
{
    QFETCH(bool, held);
    QFETCH(QString, message);
    for (const char *id : {"41", "42", "43"})
        addFinished(id, "0", m_userCode);
    m_server->answerReturn("DlfhymResultFile", "taskid", "42", resultReply(2));
    auto tab = signedOnTab();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    auto *batch = tab->findChild<QPushButton *>("pushButtonDownload");
    {
        DialogAnswerer answerer;
        QTest::mouseClick(batch, Qt::LeftButton);
        QCOMPARE(answerer.seenTexts(), QStringList{"请选择要下载的数据！"});
    }
    tab->findChild<QCheckBox *>("checkBoxAll")->click();
    const QString archive = m_files.filePath("batch.zip");
    DialogAnswerer answerer;
    std::optional<HeldDatabase> holder;
    answerer.setInspector([&](QWidget *widget) {
        if (held && qobject_cast<QFileDialog *>(widget))
            holder.emplace(m_database->userDir() + "/user.db");
    });
    QString proposal;
    answerSave(answerer, archive, &proposal);
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(batch, Qt::LeftButton);
    QVERIFY(!held || holder->isHeld());
    holder.reset();
    QCOMPARE(QFileInfo(proposal).fileName(), QString("wool_3___"));
    QCOMPARE(answerer.seenTitles().mid(1), QStringList{"结果"});
    QCOMPARE(answerer.seenTexts().mid(1), QStringList{message});
    UnZip unzip;
    QCOMPARE(unzip.openArchive(archive), UnZip::Ok);
    const QString unpacked = m_files.filePath("unpacked");
    QCOMPARE(unzip.extractAll(unpacked, {}), UnZip::Ok);
    QCOMPARE(QDir(unpacked).entryList(QDir::Files, QDir::Name), (QStringList{"41.zip", "43.zip"}));
    QCOMPARE(FileTest::content(unpacked + "/41.zip"), ResultBytes);
    QVERIFY(batch->isEnabled());
    // A task fetched in a batch is cached under its task id, once its row names the copy.
    if (held)
        QCOMPARE(KOVDataBase::getWoolCachePath("41"), QString());
    else
        QVERIFY(KOVDataBase::getWoolCachePath("41").endsWith("/41/41.zip"));
    Q_UNUSED(table);
}

void tst_FormWoolFinished::destroyingTheTabDuringADownload()
{
    addFinished("51", "0", m_userCode);
    m_server->answerStall("DlfhymResultFile");
    auto tab = signedOnTab();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    DialogAnswerer answerer;
    answerSave(answerer, m_files.filePath("stalled.zip"));
    // Once the call waits in the service, the tab goes.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [this, &tab] {
        if (tab && !m_server->requests().isEmpty())
            tab.reset();
    });
    watch.start(10);
    tab->on_tableWidget_cellDoubleClicked(rowOf(table, "51"), 0);
    QVERIFY(!tab);
    QVERIFY(!QFile::exists(m_files.filePath("stalled.zip")));
}

void tst_FormWoolFinished::batchEndsWhenTheSignOnChanges()
{
    addFinished("61", "0", m_userCode);
    addFinished("62", "0", m_userCode);
    // The results arrive slowly; another user signs on while the first call runs.
    m_server->answerTrickle("DlfhymResultFile", resultReply(), 20);
    auto tab = signedOnTab();
    tab->findChild<QCheckBox *>("checkBoxAll")->click();
    const QString archive = m_files.filePath("switched.zip");
    DialogAnswerer answerer;
    answerSave(answerer, archive);
    QTimer signOn;
    connect(&signOn, &QTimer::timeout, this, [this, &signOn, &tab] {
        if (m_server->requests().isEmpty())
            return;
        signOn.stop();
        tab->setAccountInfo({{"usercode", "another"}, {"ssohash", "S-8"}});
    });
    signOn.start(5);
    QTest::mouseClick(tab->findChild<QPushButton *>("pushButtonDownload"), Qt::LeftButton);

    QCOMPARE(m_server->requests().size(), 1);
    for (const auto &argument : m_server->requests().at(0).arguments)
        QVERIFY(argument.second != "S-8");
    QVERIFY(!QFile::exists(archive));
    QCOMPARE(KOVDataBase::getWoolCachePath("61"), QString());
    QCOMPARE(KOVDataBase::getWoolCachePath("62"), QString());
    QCOMPARE(SqlTest::value("select group_concat(ISDELIVER) from user.WOOL_CHECK_FINISHED").toString(), QString("0,0"));
}

// A task running elsewhere changes one finished task at a time: the refresh redraws that row,
// with its mark, and leaves every other row and widget as it is.
void tst_FormWoolFinished::refreshAfterOneTaskChangedRedrawsThatRowOnly()
{
    for (int i = 0; i < 5; ++i)
        addFinished(QString::number(10 + i), "0", m_userCode);
    auto tab = signedOnTab();
    tab->show();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    const auto widgets = [table](int row) {
        return QList<QWidget *>{table->indexWidget(table->model()->index(row, 1)),
                                table->indexWidget(table->model()->index(row, table->model()->columnCount() - 1))};
    };
    QMap<QString, QList<QWidget *>> before;
    for (const QString &task : {"10", "11", "13", "14"})
        before.insert(task, widgets(rowOf(table, task)));
    QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(table->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(table->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(table->model(), &QAbstractItemModel::rowsRemoved);

    addFinished("12", "1", m_userCode);
    QVERIFY(ListShown::refreshed(*tab));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(reset.count() + inserted.count() + removed.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), rowOf(table, "12"));
    QCOMPARE(changed.first().at(1).toModelIndex().row(), rowOf(table, "12"));
    QCOMPARE(table->indexWidget(table->model()->index(rowOf(table, "12"), 1))->toolTip(), QString("已下载"));
    for (auto task = before.cbegin(); task != before.cend(); ++task)
        QCOMPARE(widgets(rowOf(table, task.key())), task.value());
}

void tst_FormWoolFinished::refreshOfManyScatteredChangesLaysTheListAnew_data()
{
    QTest::addColumn<QString>("change");
    // Every other task delivered elsewhere: as many changed rows apart.
    QTest::newRow("every other task changed") << "delivered";
    // "未下载" over a list whose delivered tasks lie between the others: as many runs removed.
    QTest::newRow("every other task filtered out") << "filtered";
    // "全部" after "未下载" over the same list: as many tasks added among the rows (a view sorted
    // by any column places each where it sorts).
    QTest::newRow("every other task added") << "added";
    // "未下载" leaving 10 of 200 tasks in one run: the rows that stay would keep the texts of all.
    QTest::newRow("a few of many kept") << "narrowed";
}

// Each changed row and each run of removed rows costs the sort proxy and the view a pass over
// all rows: a refresh of many scattered changes lays the list anew in one pass, its rows right.
void tst_FormWoolFinished::refreshOfManyScatteredChangesLaysTheListAnew()
{
    QFETCH(QString, change);
    const int tasks = 200;
    const auto delivered = [&change](int i) {
        if (change == "filtered" || change == "added")
            return QString::number(i % 2);
        return QString(change == "narrowed" && i >= 10 ? "1" : "0");
    };
    QList<QMap<QString, QString>> listed;
    for (int i = 0; i < tasks; ++i)
        listed << finishedTask(QString::number(1000 + i), delivered(i));
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap(listed), m_userCode), 0);
    auto tab = signedOnTab();
    tab->show();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    if (change == "added")
        QVERIFY(ListShown::after(*tab, [&] { tab->findChild<QRadioButton *>("radioButtonUndown")->click(); }));
    QCOMPARE(table->model()->rowCount(), change == "added" ? tasks / 2 : tasks);
    QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(table->model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(table->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(table->model(), &QAbstractItemModel::rowsInserted);

    if (change == "delivered") {
        QList<QMap<QString, QString>> deliveredElsewhere;
        for (int i = 0; i < tasks; i += 2)
            deliveredElsewhere << finishedTask(QString::number(1000 + i), "1");
        QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap(deliveredElsewhere), m_userCode), 0);
        QVERIFY(ListShown::refreshed(*tab));
    } else if (change == "added") {
        QVERIFY(ListShown::after(*tab, [&] { tab->findChild<QRadioButton *>("radioButtonAll")->click(); }));
    } else {
        QVERIFY(ListShown::after(*tab, [&] { tab->findChild<QRadioButton *>("radioButtonUndown")->click(); }));
    }
    QCOMPARE(reset.count(), 1);
    QCOMPARE(changed.count() + removed.count() + inserted.count(), 0);
    const int shown = change == "filtered" ? tasks / 2 : change == "narrowed" ? 10 : tasks;
    QCOMPARE(table->model()->rowCount(), shown);
    for (int i = 0; i < (change == "narrowed" ? 10 : tasks); i += 2)
        QVERIFY(rowOf(table, QString::number(1000 + i)) >= 0);
    // The changed tasks hold their new state.
    if (change == "delivered")
        QCOMPARE(table->model()->match(table->model()->index(0, 1), Qt::UserRole, QString("1"), -1, Qt::MatchExactly).size(),
                 tasks / 2);
}

// Tasks without a key share the empty one: rows that cannot be told apart by their key are laid
// anew, so that a task gone leaves no row behind.
void tst_FormWoolFinished::rowsOfOneKeyLeaveNoStaleRow()
{
    for (const char *name : {"x", "y"})
        QVERIFY(SqlTest::exec("insert into user.WOOL_CHECK_FINISHED (TASKID, USERCODE, ISDELIVER, ORIGFILENAME) "
                              "values (NULL, ?, '0', ?)",
                              {m_userCode, QString::fromLatin1(name)}));
    addFinished("71", "0", m_userCode);
    auto tab = signedOnTab();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    QCOMPARE(table->model()->rowCount(), 3);

    QVERIFY(SqlTest::exec("delete from user.WOOL_CHECK_FINISHED where ORIGFILENAME = 'x'"));
    QVERIFY(ListShown::refreshed(*tab));
    QCOMPARE(table->model()->rowCount(), 2);
}

// A heavy user's list takes seconds to read: the window's thread only asks for it.
void tst_FormWoolFinished::theListIsReadOffTheWindowsThread()
{
    addFinished("11", "0", m_userCode);
    GatedTab tab;
    tab.setAccountInfo({{"usercode", m_userCode}, {"ssohash", "S-7"}});
    tab.onDataUpdated();
    // The read waits at the gate: the window still shows "正在读取...".
    auto *table = tab.findChild<QTableView *>("tableWidget");
    QCOMPARE(shownTasks(table), QStringList{"placeholder"});
    QVERIFY(ListShown::after(tab, [&tab] { tab.open(); }));
    QVERIFY(tab.readOn());
    QVERIFY(tab.readOn() != QThread::currentThread());
    QCOMPARE(shownTasks(table), QStringList{"11:0"});
}

// The tab goes while its read runs, the subclass first: the read ends on its own, its result
// goes unshown, and its thread with it.
void tst_FormWoolFinished::aTabGoneDuringItsReadLeavesNoThreadBehind()
{
    addFinished("11", "0", m_userCode);
    const int threads = LifetimeProbe::threadCount();
    auto tab = std::make_unique<GatedTab>();
    tab->setAccountInfo({{"usercode", m_userCode}, {"ssohash", "S-7"}});
    QSignalSpy shown(tab.get(), &FormWoolFinished::listShown);
    tab->onDataUpdated();
    tab.reset();
    QCoreApplication::processEvents();
    QVERIFY(LifetimeProbe::waitForThreads(threads));
    QCOMPARE(shown.count(), 0);
}

void tst_FormWoolFinished::aReadThatTheTabOutlivedIsReadAgain_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("tasks");
    QTest::newRow("another user signed on") << "user" << QStringList{"21:0"};
    // The rows the read was planned against are gone under the placeholder.
    QTest::newRow("the same user signed on again") << "sign-on" << QStringList{"11:1", "12:1", "13:0"};
    QTest::newRow("another filter chosen") << "filter" << QStringList{"13:0"};
}

// While a read runs the tab changes; the read's list is not shown as it stands, but read again
// as the tab is then: every list the tab shows is the one it wants.
void tst_FormWoolFinished::aReadThatTheTabOutlivedIsReadAgain()
{
    QFETCH(QString, change);
    QFETCH(QStringList, tasks);
    addFinished("11", "1", m_userCode);
    addFinished("12", "0", m_userCode);
    addFinished("13", "0", m_userCode);
    addFinished("21", "0", "other");
    GatedTab tab;
    const QMap<QString, QString> account{{"usercode", m_userCode}, {"ssohash", "S-7"}};
    tab.setAccountInfo(account);
    auto *table = tab.findChild<QTableView *>("tableWidget");
    QVERIFY(ListShown::after(tab, [&tab] {
        tab.onDataUpdated();
        tab.open();
    }));
    QCOMPARE(shownTasks(table), (QStringList{"11:1", "12:0", "13:0"}));
    QList<QStringList> shown;
    connect(&tab, &FormWoolFinished::listShown, this, [&] { shown << shownTasks(table); });

    // The read in hand plans a changed row against the rows shown when it began.
    tab.shut();
    addFinished("12", "1", m_userCode);
    tab.findChild<QRadioButton *>("radioButtonAll")->click();
    if (change == "user") {
        tab.setAccountInfo({{"usercode", "other"}, {"ssohash", "S-8"}});
        tab.onDataUpdated();
    } else if (change == "sign-on") {
        tab.setAccountInfo(account);
        tab.onDataUpdated();
    } else {
        tab.findChild<QRadioButton *>("radioButtonUndown")->click();
    }
    tab.open();
    KOV_TRY_VERIFY(!tab.findChild<ListReader *>()->isReading());
    QVERIFY(!shown.isEmpty());
    for (const QStringList &list : qAsConst(shown))
        QCOMPARE(list, tasks);
}

// The sync asks for refreshes every few seconds; a slow read makes them wait, and they end
// with the last list read once.
void tst_FormWoolFinished::refreshesAskedDuringASlowReadEndWithTheLastList()
{
    addFinished("11", "0", m_userCode);
    GatedTab tab;
    tab.setAccountInfo({{"usercode", m_userCode}, {"ssohash", "S-7"}});
    auto *table = tab.findChild<QTableView *>("tableWidget");
    QList<QStringList> shown;
    connect(&tab, &FormWoolFinished::listShown, this, [&] { shown << shownTasks(table); });
    tab.onDataUpdated();
    for (const char *task : {"12", "13", "14"}) {
        addFinished(task, "0", m_userCode);
        tab.onDataUpdated();
    }
    tab.open();
    KOV_TRY_VERIFY(!tab.findChild<ListReader *>()->isReading());
    const QStringList all{"11:0", "12:0", "13:0", "14:0"};
    // The read in hand may have read any of the lists; the waiting one reads the last.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.constLast(), all);
}

// Every other task selected, a task more in the list: the selection comes back whole, and the
// new task stays unselected.
void tst_FormWoolFinished::aChangedListKeepsEveryRowOfAWideSelection()
{
    QList<QMap<QString, QString>> tasks;
    for (int i = 0; i < 2000; ++i)
        tasks << QMap<QString, QString>{{"taskid", QString::number(100000 + i)}, {"isdeliver", "0"}};
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap(tasks), m_userCode), 0);
    auto tab = signedOnTab();
    auto *table = tab->findChild<QTableView *>("tableWidget");
    QItemSelection every;
    for (int row = 0; row < table->model()->rowCount(); row += 2)
        every.select(table->model()->index(row, 0), table->model()->index(row, table->model()->columnCount() - 1));
    table->selectionModel()->select(every, QItemSelectionModel::ClearAndSelect);
    QStringList chosen;
    for (const QModelIndex &row : table->selectionModel()->selectedRows())
        chosen << row.data(Qt::UserRole).toString();
    chosen.sort();

    addFinished("7", "0", m_userCode);
    QVERIFY(ListShown::refreshed(*tab));
    QCOMPARE(table->model()->rowCount(), 2001);
    QStringList selected;
    for (const QModelIndex &row : table->selectionModel()->selectedRows())
        selected << row.data(Qt::UserRole).toString();
    selected.sort();
    QCOMPARE(selected, chosen);
}

void tst_FormWoolFinished::putCounts(FormWoolFinished &tab, const QString &total, const QString &normal,
                                     const QString &abnormal, const QString &unknown)
{
    QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(SqlTest::rowMap({{{"taskid", "61"}, {"isdeliver", "1"}, {"hmzs", total},
                                                             {"zcsl", normal}, {"ycsl", abnormal}, {"wzsl", unknown}}}),
                                            m_userCode), 0);
    tab.setAccountInfo({{"usercode", m_userCode}, {"ssohash", "S-7"}});
    QVERIFY(ListShown::refreshed(tab));
}

void tst_FormWoolFinished::formHasTheStatisticsPanel()
{
    FormWoolFinished tab;
    QCOMPARE(tab.objectName(), QString("FormWoolFinished"));
    QCOMPARE(tab.size(), QSize(816, 571));
    QVERIFY(tab.findChild<QRadioButton *>("radioButtonAll")->isChecked());
    auto *group = tab.findChild<QGroupBox *>("groupBox");
    QCOMPARE(group->title(), QString("检测结果"));
    QCOMPARE(group->maximumHeight(), 90);
    auto *panel = tab.findChild<QWidget *>("widgetExactCheck");
    QCOMPARE(panel->minimumSize(), QSize(650, 14));
    QCOMPARE(panel->maximumSize(), QSize(650, 14));
    QCOMPARE(panel->property("class").toString(), QString("lowframe2"));
    QCOMPARE((QStringList{text(tab, "labelZc"), text(tab, "labelYc"), text(tab, "labelWz")}),
             (QStringList{"正常", "异常", "未知"}));
    for (const char *bar : {"labelBarZc", "labelBarYc", "labelBarWz"})
        QCOMPARE(width(tab, bar), 0);
}

void tst_FormWoolFinished::statisticsOfAClickedRow_data()
{
    QTest::addColumn<QStringList>("counts"); // hmzs, zcsl, ycsl, wzsl
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("widths");

    const QStringList reset{"正常", "异常", "未知"};
    QTest::newRow("a third normal") << QStringList{"3", "1", "", ""}
                                    << QStringList{"正常: 1 (33.3333%)", "异常: 0 (0%)", "未知: 0 (0%)"}
                                    << QList<int>{216, 0, 0};
    QTest::newRow("all normal") << QStringList{"8", "8", "0", "0"}
                                << QStringList{"正常: 8 (100%)", "异常: 0 (0%)", "未知: 0 (0%)"}
                                << QList<int>{650, 0, 0};
    QTest::newRow("mixed") << QStringList{"8", "2", "4", "2"}
                           << QStringList{"正常: 2 (25%)", "异常: 4 (50%)", "未知: 2 (25%)"}
                           << QList<int>{162, 325, 162};
    // More than the total is bad data; the bar stays in the panel.
    QTest::newRow("more normal than numbers") << QStringList{"3", "5", "0", "0"}
                                              << QStringList{"正常: 5 (166.667%)", "异常: 0 (0%)", "未知: 0 (0%)"}
                                              << QList<int>{650, 0, 0};
    QTest::newRow("no numbers") << QStringList{"0", "1", "1", "1"} << reset << QList<int>{0, 0, 0};
    QTest::newRow("total not a number") << QStringList{"abc", "1", "1", "1"} << reset << QList<int>{0, 0, 0};
}

void tst_FormWoolFinished::statisticsOfAClickedRow()
{
    QFETCH(QStringList, counts);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, widths);
    FormWoolFinished tab;
    tab.resize(816, 571);
    tab.show();
    // An earlier row's statistics are replaced.
    putCounts(tab, "4", "1", "1", "1");
    tab.on_tableWidget_cellClicked(0, 0);
    putCounts(tab, counts.at(0), counts.at(1), counts.at(2), counts.at(3));
    tab.on_tableWidget_cellClicked(0, 3);
    QCOMPARE((QStringList{text(tab, "labelZc"), text(tab, "labelYc"), text(tab, "labelWz")}), texts);
    QCOMPARE((QList<int>{width(tab, "labelBarZc"), width(tab, "labelBarYc"), width(tab, "labelBarWz")}), widths);

    // A click outside the rows changes nothing.
    tab.on_tableWidget_cellClicked(-1, 0);
    QCOMPARE(text(tab, "labelZc"), texts.first());
}

void tst_FormWoolFinished::signingOutResetsTheStatistics()
{
    FormWoolFinished tab;
    putCounts(tab, "3", "1", "1", "1");
    tab.on_tableWidget_cellClicked(0, 0);
    tab.setAccountInfo({{"usercode", m_userCode}, {"ssohash", "S-7"}});
    QCOMPARE(width(tab, "labelBarZc"), 216);
    tab.setAccountInfo({});
    QCOMPARE(text(tab, "labelZc"), QString("正常"));
    QCOMPARE(width(tab, "labelBarZc"), 0);
}

void tst_FormWoolFinished::destructorLogs()
{
    DebugCapture capture;
    delete new FormWoolFinished;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormWool.FormWoolFinished Destroyed."), 1);
}

void tst_FormWoolFinished::closeSignOffAndQuitLetGoOfTheReadInHand_data()
{
    HeldRead::addSteps();
}

// A heavy user's read holds the reader's thread for seconds: the user closing the tab, signing
// off or quitting meanwhile waits for none of it, and the read's thread stops on its own.
void tst_FormWoolFinished::closeSignOffAndQuitLetGoOfTheReadInHand()
{
    QFETCH(QString, step);
    addFinished("11", "0", m_userCode);
    QVERIFY(HeldRead::stepLetsGoOfTheReadInHand(step, signedOnTab()));
}

KOV_WIDGET_TEST_MAIN(tst_FormWoolFinished)
#include "tst_FormWoolFinished.moc"
