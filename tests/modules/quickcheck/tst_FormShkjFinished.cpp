#include <quickcheck/FormShkjFinished.h>
#include <quickcheck/ShkjFiles_p.h>
#include <quickcheck/ShkjTaskModel.h>

#include "RiddleService.h"

#include <ChildCheck.h>
#include <DaysAround.h>
#include <DbTestFixture.h>
#include <HeldDatabase.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <HeldRead.h>
#include <ListShown.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <TimeColumns.h>
#include <WidgetTest.h>

#include <database/ShkjDB.h>
#include <shared/common/ListReader.h>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using Row = QMap<QString, QString>;

namespace {

const QString UserCode = QStringLiteral("u1");
const Row Account{{"usercode", UserCode}, {"ssohash", "S-5ec2e7"}};
const QString SignedOut = QStringLiteral("您现在还没有登录系统，请登录后再操作！");
const QByteArray ResultZip = QByteArray("PK\x03\x04 result of the check ", 26) + QByteArray(300, 'z');

Row record(const QString &ltfId, const QString &status, const QString &ltfList = "1000,700,300")
{
    return {{"uqrycode", "Q" + ltfId}, {"detail", "文件：" + ltfId + ".txt\r\n号码：1000"}, {"hmzs", "1000"},
            {"ltf_tj", "实号|未知|实号:300个"}, {"ltf_list", ltfList},
            {"forecast_tj", "空号:100|停机:50|关机:50|实号:800|x"}, {"forecast_list", "100,50,50,800"},
            {"inserttime", "2026-12-12 10:00:00"}, {"finishtime", "2026-12-12 10:01:05"},
            {"dealstatus", status}, {"ltfid", ltfId}, {"memo", "备注" + ltfId}};
}

// Chooses a file that exists: the dialog's question whether to replace it comes after the
// answer has returned, so that the next queued answer takes it.
void chooseExisting(DialogAnswerer &answerer, const QString &path)
{
    answerer.handle([path](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); });
    });
}

} // namespace

class tst_FormShkjFinished : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signedOutEveryActionIsRefused();
    void signInShowsTheLoadingPlaceholder();
    void filters_data();
    void filters();
    void rowsShowUploadsAndRecords();
    void uploadsInProgressShowTheirWholeProgressText();
    void timeColumnShowsTheSecondsOfTheCheck_data();
    void timeColumnShowsTheSecondsOfTheCheck();
    void aHeavyUsersListMakesTheWidgetsOfTheRowsInView();
    void pagingFromTopToEndKeepsTheWidgetsOfAScreen();
    void clickingARowChecksOnlyThatRow();
    void selectAllFollowsTheTicksAcrossRefreshes_data();
    void selectAllFollowsTheTicksAcrossRefreshes();
    void timeColumnSortsByItsText_data();
    void timeColumnSortsByItsText();
    void refreshesKeepTheChosenTaskCurrent();
    void theChosenRecordIsTheCurrentRow_data();
    void theChosenRecordIsTheCurrentRow();
    void aPassKeepsTheFocusOnTheDownloadButton();
    void refreshesKeepTheRowsInView();
    void refreshesKeepTheSortTheUserChose();
    void refreshOfTheSameListsLeavesRowsAndWidgets();
    void refreshAfterAnUploadProgressedRedrawsThatRowOnly();
    void refreshOfManyScatteredChangesLaysTheListAnew_data();
    void refreshOfManyScatteredChangesLaysTheListAnew();
    void rowsOfOneKeyLeaveNoStaleRow();
    void aFileQueuedLaterComesBeforeTheRecords();
    void aListReadForAnAccountThatWentIsNotShown();
    void aListReadForAFilterLeftIsNotShown();
    void aTickMadeWhileTheListIsReadStays();
    void aListShowsWhileTheUserClicksThroughTheRows_data();
    void aListShowsWhileTheUserClicksThroughTheRows();
    void rowsGoneInSeveralPlacesLeaveTheOthers();
    void deleteHidesRecordsAndRemovesUploads();
    void deleteTakesTheRowsTickedBeforeTheQuestion();
    void views();
    void resultPanel_data();
    void resultPanel();
    void downloadSavesCachesAndRecords();
    void downloadFaults_data();
    void downloadFaults();
    void aResultNoRecordTookLeavesNoCachedCopy();
    void recordsKeepTheirOwnCache_data();
    void recordsKeepTheirOwnCache();
    void destructorLogs();
    void closeSignOffAndQuitLetGoOfTheReadInHand_data();
    void closeSignOffAndQuitLetGoOfTheReadInHand();

private:
    static void store(const QList<Row> &records);
    static int addUpload(const QString &name, int state, double percent = 40);
    // A signed-in tab, refreshed, shown.
    std::unique_ptr<FormShkjFinished> openTab();
    static QTableView *table(FormShkjFinished &tab) { return tab.findChild<QTableView *>("tableWidget"); }
    static QString text(FormShkjFinished &tab, int row, int column);
    static QWidget *widget(QTableView *table, int row, int column)
    {
        return table->indexWidget(table->model()->index(row, column));
    }
    static Qt::CheckState checkState(QTableView *table, int row)
    {
        return Qt::CheckState(table->model()->index(row, 0).data(Qt::CheckStateRole).toInt());
    }
    static void tick(QTableView *table, int row, Qt::CheckState state)
    {
        table->model()->setData(table->model()->index(row, 0), state, Qt::CheckStateRole);
    }
    static QList<int> tickedRows(QTableView *table);
    // Row ids in table order: file ids of uploads, ltf ids of records.
    static QStringList rowIds(FormShkjFinished &tab);
    static int rowOf(FormShkjFinished &tab, const QString &id);
    static int width(FormShkjFinished &tab, const char *bar) { return tab.findChild<QLabel *>(bar)->maximumWidth(); }
    static QString label(FormShkjFinished &tab, const char *name) { return tab.findChild<QLabel *>(name)->text(); }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    QTemporaryDir m_files;
};

void tst_FormShkjFinished::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormShkjFinished::init()
{
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
    QVERIFY(SqlTest::exec("delete from user.SHXZ_SHKJ"));
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(RiddleService::pointAt(*m_server));
    m_server->answerReturn("UserServiceVerify", R"({"rtnCode":1,"rtnMemo":"ok"})");
    m_server->answerReturn("DlShkjResultFile",
                           QStringLiteral(R"({"rtnCode":1,"fileContent":"%1"})").arg(QString::fromLatin1(ResultZip.toBase64())));
    QVERIFY(KOVDataBase::updateExportDir(m_files.path()));
}

void tst_FormShkjFinished::cleanup()
{
    m_server.reset();
}

void tst_FormShkjFinished::store(const QList<Row> &records)
{
    QCOMPARE(ShkjDB::updateShkjCheckInfos(SqlTest::rowMap(records), UserCode), 0);
}

int tst_FormShkjFinished::addUpload(const QString &name, int state, double percent)
{
    if (KOVDataBase::addFileUpload("shkj", "", UserCode, name, "/data/" + name, "1", "1", "备注") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    const int id = SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
    if (KOVDataBase::updateFileUploadState(id, state, state < 0 ? "余额不足" : "", "") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    if (KOVDataBase::updateFileUploadPercent(id, percent) != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    return id;
}

std::unique_ptr<FormShkjFinished> tst_FormShkjFinished::openTab()
{
    auto tab = std::make_unique<FormShkjFinished>();
    tab->setAccountInfo(Account);
    if (!ListShown::refreshed(*tab))
        QTest::qFail("the tab did not show its list", __FILE__, __LINE__);
    tab->resize(741, 470);
    tab->show();
    return tab;
}

QString tst_FormShkjFinished::text(FormShkjFinished &tab, int row, int column)
{
    return table(tab)->model()->index(row, column).data().toString();
}

QList<int> tst_FormShkjFinished::tickedRows(QTableView *table)
{
    QList<int> rows;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        if (checkState(table, row) == Qt::Checked)
            rows << row;
    }
    return rows;
}

QStringList tst_FormShkjFinished::rowIds(FormShkjFinished &tab)
{
    QStringList ids;
    for (int row = 0; row < table(tab)->model()->rowCount(); ++row)
        ids << table(tab)->model()->index(row, 0).data(Qt::UserRole).toString();
    return ids;
}

int tst_FormShkjFinished::rowOf(FormShkjFinished &tab, const QString &id)
{
    return rowIds(tab).indexOf(id);
}

void tst_FormShkjFinished::signedOutEveryActionIsRefused()
{
    store({record("L2", "2")});
    FormShkjFinished tab;
    tab.show();
    QTableView *t = table(tab);
    QCOMPARE(t->model()->columnCount(), 14);
    QCOMPARE(t->model()->rowCount(), 10);
    QVERIFY(!t->isEnabled());
    QCOMPARE(text(tab, 5, 4), QString("暂无信息"));

    DialogAnswerer answerer;
    for (const char *radio : {"radioButtonUndownoad", "radioButtonDownload", "radioButtonOther", "radioButtonAll"})
        QTest::mouseClick(tab.findChild<QRadioButton *>(radio), Qt::LeftButton);
    for (const char *button : {"pushButtonUpload", "pushButtonDel"})
        QTest::mouseClick(tab.findChild<QPushButton *>(button), Qt::LeftButton);
    tab.on_pushButtonDownload_clicked();
    tab.on_tableWidget_cellDoubleClicked(5, 4);
    QCOMPARE(answerer.seenTexts(), QStringList(QVector<QString>(8, SignedOut).toList()));
    QCOMPARE(answerer.seenTitles().toSet(), QSet<QString>{"提示"});
    QCOMPARE(t->model()->rowCount(), 10);
    QVERIFY(m_server->requests().isEmpty());
}

void tst_FormShkjFinished::signInShowsTheLoadingPlaceholder()
{
    FormShkjFinished tab;
    tab.setAccountInfo(Account);
    QCOMPARE(text(tab, 5, 4), QString("正在读取..."));
    QVERIFY(qobject_cast<QLabel *>(widget(table(tab), 5, 3))->movie());
    // Nothing stored: no information.
    QVERIFY(ListShown::refreshed(tab));
    QCOMPARE(text(tab, 5, 4), QString("暂无信息"));
}

void tst_FormShkjFinished::filters_data()
{
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QStringList>("ids"); // "U" stands for the upload
    QTest::newRow("查看全部") << "radioButtonAll" << QStringList{"U", "L0", "L1", "L2", "L3"};
    QTest::newRow("未下载") << "radioButtonUndownoad" << QStringList{"L2"};
    QTest::newRow("已下载") << "radioButtonDownload" << QStringList{"L3"};
    QTest::newRow("其他") << "radioButtonOther" << QStringList{"U", "L0"};
}

void tst_FormShkjFinished::filters()
{
    QFETCH(QString, radio);
    QFETCH(QStringList, ids);
    store({record("L0", "0"), record("L1", "1"), record("L2", "2"), record("L3", "3")});
    const int upload = addUpload("a.txt", 1);
    auto tab = openTab();
    QVERIFY(ListShown::after(*tab, [&] { QTest::mouseClick(tab->findChild<QRadioButton *>(radio), Qt::LeftButton); }));
    QStringList shown = rowIds(*tab);
    shown.replaceInStrings(QRegularExpression(QStringLiteral("^%1$").arg(upload)), "U");
    // Uploads first, then the records.
    QStringList expected = ids;
    QCOMPARE(shown.mid(0, shown.indexOf("U") + 1), expected.mid(0, expected.indexOf("U") + 1));
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);
    // A change signalled by the page refreshes under the same filter.
    QVERIFY(ListShown::refreshed(*tab));
    QCOMPARE(table(*tab)->model()->rowCount(), ids.size());
}

void tst_FormShkjFinished::rowsShowUploadsAndRecords()
{
    store({record("L2", "2", "1000,700"), record("L3", "3")});
    const int running = addUpload("running.txt", 1);
    const int failed = addUpload("failed.txt", -4);
    auto tab = openTab();
    QTableView *t = table(*tab);
    QCOMPARE(t->model()->rowCount(), 4);
    QVERIFY(t->isEnabled());

    int row = rowOf(*tab, QString::number(running));
    QCOMPARE(qobject_cast<QLabel *>(widget(t, row, 1))->toolTip(), QString("正在上传，请稍候"));
    QVERIFY(widget(t, row, 7)->inherits("XProgressBar"));
    QCOMPARE(text(*tab, row, 2), QString("running.txt"));
    row = rowOf(*tab, QString::number(failed));
    QCOMPARE(qobject_cast<QLabel *>(widget(t, row, 7))->text(), QString("<font color=red>上传失败</>"));

    row = rowOf(*tab, "L3");
    QCOMPARE(text(*tab, row, 2), QString("L3.txt"));
    QCOMPARE(t->model()->index(row, 2).data(Qt::ToolTipRole).toString(), QString("文件：L3.txt\r\n号码：1000"));
    QCOMPARE(text(*tab, row, 5), QString("300"));
    QCOMPARE(text(*tab, row, 7), QString("65"));
    QCOMPARE(t->model()->index(row, 4).data(Qt::ToolTipRole).toString(), QString("点击查看详情"));
    QCOMPARE(qobject_cast<QLabel *>(widget(t, row, 1))->toolTip(), QString("已下载"));
    QCOMPARE(text(*tab, row, 13), QString("QL3"));
    // A two-field list has no real-number count.
    row = rowOf(*tab, "L2");
    QCOMPARE(text(*tab, row, 5), QString("0"));
    QCOMPARE(qobject_cast<QLabel *>(widget(t, row, 1))->property("value").toString(), QString("2"));

    // The first record row is current, checked and selected.
    const int first = qMin(rowOf(*tab, "L2"), rowOf(*tab, "L3"));
    QCOMPARE(tab->m_currentRecordId, rowIds(*tab).at(first));
    QCOMPARE(checkState(t, first), Qt::Checked);
    QCOMPARE(t->selectionModel()->selectedRows().first().row(), first);
    QVERIFY(tab->findChild<QPushButton *>("pushButtonDownload")->isEnabled());
    Screenshot::save(tab.get(), "KOVRiddle");
}

void tst_FormShkjFinished::uploadsInProgressShowTheirWholeProgressText()
{
    // The last pack sent leaves a file at 100 % until the service has taken it.
    const QList<QPair<int, QString>> uploads{{addUpload("sent.txt", 1, 100), "上传：100%"},
                                             {addUpload("queued.txt", 0, 0), "上传：0%"},
                                             {addUpload("retry.txt", 2, 37.5), "上传：37%"}};
    store({record("L3", "3")});
    auto tab = openTab();
    QTableView *t = table(*tab);
    for (const auto &upload : uploads) {
        const QWidget *cell = widget(t, rowOf(*tab, QString::number(upload.first)), 7);
        const auto *bar = cell->findChild<QProgressBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->text(), upload.second);
        // A bar wider than its column runs under the next one and loses its ends.
        QVERIFY2(cell->width() <= t->columnWidth(7), qPrintable(QStringLiteral("%1 > %2").arg(cell->width()).arg(t->columnWidth(7))));
    }
    // The fit check fails this test when the column cuts a bar's text.
    Screenshot::save(tab.get(), "KOVRiddle", "uploading");
}

void tst_FormShkjFinished::timeColumnShowsTheSecondsOfTheCheck_data()
{
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("finished");
    QTest::addColumn<QString>("seconds");
    QTest::newRow("a minute and five") << "2026-12-12 10:00:00" << "2026-12-12 10:01:05" << "65";
    QTest::newRow("into the next year") << "2026-12-31 23:59:50" << "2027-01-01 00:00:10" << "20";
    QTest::newRow("not finished") << "2026-12-12 10:00:00" << "" << "0";
    QTest::newRow("no seconds") << "2026-12-12 10:00" << "2026-12-12 10:01:05" << "0";
    QTest::newRow("no such day") << "2026-02-30 10:00:00" << "2026-03-01 10:00:00" << "0";
    QTest::newRow("no such hour") << "2026-12-12 10:00:00" << "2026-12-12 24:00:00" << "0";
    QTest::newRow("a letter for a digit") << "2026-12-12 1O:00:00" << "2026-12-12 10:01:05" << "0";
    QTest::newRow("a slash for a dash") << "2026/12/12 10:00:00" << "2026-12-12 10:01:05" << "0";
}

void tst_FormShkjFinished::timeColumnShowsTheSecondsOfTheCheck()
{
    QFETCH(QString, inserted);
    QFETCH(QString, finished);
    QFETCH(QString, seconds);
    Row task = record("L1", "3");
    task["inserttime"] = inserted;
    task["finishtime"] = finished;
    store({task});
    auto tab = openTab();
    QCOMPARE(text(*tab, rowOf(*tab, "L1"), 7), seconds);
}

// 20,000 tasks: the table is filled in one pass over the list, and only the rows in view get
// their status label and view button, since Qt walks every cell widget of a view for each one
// it shows; a scroll and a sort bring the widgets of the rows they show.
void tst_FormShkjFinished::aHeavyUsersListMakesTheWidgetsOfTheRowsInView()
{
    QList<Row> records;
    for (int i = 0; i < 20000; ++i)
        records << record(QStringLiteral("L%1").arg(i, 5, 10, QLatin1Char('0')), i % 2 ? "2" : "3");
    store(records);
    auto tab = openTab();
    QTableView *t = table(*tab);
    QCOMPARE(t->model()->rowCount(), 20000);
    const auto cellWidgets = [t] {
        return t->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    // Task "L<n>" is not downloaded ("2") for an odd n.
    const auto undownloaded = [t](int row) { return t->model()->index(row, 0).data(Qt::UserRole).toString().mid(1).toInt() % 2; };
    const auto hasWidgets = [t](int row) {
        return qobject_cast<QLabel *>(widget(t, row, 1)) && qobject_cast<QPushButton *>(widget(t, row, 8));
    };
    const auto inView = [t, hasWidgets] {
        return hasWidgets(t->rowAt(0)) && hasWidgets(t->rowAt(t->viewport()->height() - 1));
    };
    QVERIFY2(cellWidgets() < 100, qPrintable(QString::number(cellWidgets())));
    QVERIFY(inView());
    const int top = t->rowAt(0);
    QCOMPARE(qobject_cast<QLabel *>(widget(t, top, 1))->property("value").toString(),
             QString(undownloaded(top) ? "2" : "3"));

    t->verticalScrollBar()->setValue(t->verticalScrollBar()->maximum() / 2);
    QVERIFY(inView());
    t->sortByColumn(2, Qt::DescendingOrder);
    QVERIFY(inView());
    QVERIFY2(cellWidgets() < 100, qPrintable(QString::number(cellWidgets())));

    // A task out of view downloads by its status all the same: one not downloaded asks first.
    int away = 0;
    while (hasWidgets(away) || !undownloaded(away))
        ++away;
    const QString id = t->model()->index(away, 0).data(Qt::UserRole).toString();
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::No);
    tab->downloadTask(id, "Q" + id);
    QCOMPARE(answerer.seenTexts(), QStringList{"您确定要下载吗？"});
}

// PageDown from the first row to the last: each page brings the widgets of its rows, queued
// uploads and records alike, and those of the rows it leaves go, so that a page costs the same
// wherever the user is; back at the top, the uploads' widgets are made again.
void tst_FormShkjFinished::pagingFromTopToEndKeepsTheWidgetsOfAScreen()
{
    QList<Row> records;
    for (int i = 0; i < 3000; ++i)
        records << record(QStringLiteral("L%1").arg(i, 5, 10, QLatin1Char('0')), i % 2 ? "2" : "3");
    store(records);
    QList<int> uploads;
    for (int i = 0; i < 60; ++i)
        uploads << addUpload(QStringLiteral("f%1.txt").arg(i), 1);
    auto tab = openTab();
    QTableView *t = table(*tab);
    const auto cellWidgets = [t] {
        return t->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size();
    };
    t->setCurrentIndex(t->model()->index(0, 2));
    int most = cellWidgets();
    int pages = 0;
    while (t->currentIndex().row() < t->model()->rowCount() - 1 && pages < 3000) {
        QTest::keyClick(t, Qt::Key_PageDown);
        // Released widgets go once the event loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        most = qMax(most, cellWidgets());
        ++pages;
    }
    QCOMPARE(t->currentIndex().row(), t->model()->rowCount() - 1);
    QVERIFY(qobject_cast<QPushButton *>(widget(t, t->model()->rowCount() - 1, 8)));
    // Three widgets an upload row, two a record row: the rows its screen holds for a tab filled
    // before it shows, then a screen of rows and a page on its way.
    QVERIFY2(most < 200, qPrintable(QString("%1 widgets after %2 pages").arg(most).arg(pages)));
    // The uploads come first.
    QVERIFY(uploads.contains(rowIds(*tab).constFirst().toInt()));
    QVERIFY(!widget(t, 0, 8));

    t->scrollToTop();
    QVERIFY(qobject_cast<QPushButton *>(widget(t, 0, 8)));
    QVERIFY(widget(t, 0, 7)->findChild<QProgressBar *>());
}

void tst_FormShkjFinished::clickingARowChecksOnlyThatRow()
{
    store({record("L2", "2"), record("L3", "3")});
    addUpload("a.txt", 3);
    auto tab = openTab();
    QTableView *t = table(*tab);
    QTest::mouseClick(tab->findChild<QCheckBox *>("checkBox"), Qt::LeftButton);
    for (int row = 0; row < t->model()->rowCount(); ++row)
        QCOMPARE(checkState(t, row), Qt::Checked);
    const QRect cell = t->visualRect(t->model()->index(1, 3));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    for (int row = 0; row < t->model()->rowCount(); ++row)
        QCOMPARE(checkState(t, row), row == 1 ? Qt::Checked : Qt::Unchecked);
    QVERIFY(!tab->findChild<QCheckBox *>("checkBox")->isChecked());
    QCOMPARE(tab->m_currentRecordId, rowIds(*tab).at(1));
}

void tst_FormShkjFinished::selectAllFollowsTheTicksAcrossRefreshes_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("checked");
    QTest::newRow("the same list") << "same" << true;
    QTest::newRow("one task changed") << "changed" << true;
    QTest::newRow("one task gone") << "gone" << true;
    QTest::newRow("a new task") << "new" << false;
}

// "全选" ticked every row; the sync refreshes the tab. The box stays checked while every row
// stays ticked (a changed task keeps its tick), and goes once a row comes unticked.
void tst_FormShkjFinished::selectAllFollowsTheTicksAcrossRefreshes()
{
    QFETCH(QString, change);
    QFETCH(bool, checked);
    addUpload("a.txt", 3);
    store({record("L1", "2"), record("L2", "3"), record("L3", "1")});
    auto tab = openTab();
    QTableView *t = table(*tab);
    auto *box = tab->findChild<QCheckBox *>("checkBox");
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(tickedRows(t).size(), 4);

    if (change == "changed")
        store({record("L3", "2")});
    else if (change == "gone")
        QCOMPARE(ShkjDB::delShkjByID("L2"), 0);
    else if (change == "new")
        store({record("L4", "2")});
    QVERIFY(ListShown::refreshed(*tab));
    QCOMPARE(box->isChecked(), checked);
    const int rows = t->model()->rowCount();
    QCOMPARE(tickedRows(t).size(), checked ? rows : rows - 1);
}

void tst_FormShkjFinished::timeColumnSortsByItsText_data()
{
    QTest::addColumn<bool>("descending");
    QTest::newRow("ascending") << false;
    QTest::newRow("descending") << true;
}

// A click on "提交时间" sorts the tasks by the time's text: the services' times in time order,
// whatever else a time holds as text.
void tst_FormShkjFinished::timeColumnSortsByItsText()
{
    QFETCH(bool, descending);
    const QStringList times = TimeColumns::times();
    QList<Row> records;
    for (int i = 0; i < times.size(); ++i) {
        Row timed = record(QStringLiteral("L%1").arg(i), "2");
        timed["inserttime"] = times.at(i);
        records << timed;
    }
    store(records);
    auto tab = openTab();
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    table(*tab)->sortByColumn(ShkjTasks::TimeColumn, order);
    QCOMPARE(TimeColumns::shown(table(*tab), ShkjTasks::TimeColumn), TimeColumns::sorted(order));
}

// A check runs, so the sync refreshes the tab every few seconds; the user clicked L2. It stays
// selected, ticked and the current record, its statistics in the panel, as records come in
// above it; "下载" saves its result. Once it is gone, the first record row is current again.
void tst_FormShkjFinished::refreshesKeepTheChosenTaskCurrent()
{
    addUpload("running.txt", 1);
    store({record("L1", "1"), record("L2", "2", "1000,800,200"), record("L3", "3"), record("L4", "2", "1000,600,400")});
    auto tab = openTab();
    QTableView *t = table(*tab);
    // The records list with the last one stored first: L4 is the first record row, and the user
    // clicks L2.
    QCOMPARE(tab->m_currentRecordId, QString("L4"));
    const QRect cell = t->visualRect(t->model()->index(rowOf(*tab, "L2"), 3));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(tab->m_currentRecordId, QString("L2"));
    const QString unknownOfL2 = QStringLiteral("未知:800(80.00%)");
    QCOMPARE(label(*tab, "labelInvalidNum"), unknownOfL2);

    const auto ticked = [&] {
        QStringList ids;
        for (int row : tickedRows(t))
            ids << rowIds(*tab).at(row);
        return ids;
    };
    for (int refresh = 1; refresh <= 3; ++refresh) {
        // The running check is reported again; a finished one comes in.
        store({record("L1", "1"), record(QStringLiteral("L5%1").arg(refresh), "2")});
        QVERIFY(ListShown::refreshed(*tab));
        const QString context = QStringLiteral("refresh %1").arg(refresh);
        QVERIFY2(tab->m_currentRecordId == "L2", qPrintable(context));
        QVERIFY2(tab->m_currentQueryCode == "QL2", qPrintable(context));
        const QModelIndexList selected = t->selectionModel()->selectedRows();
        QVERIFY2(selected.size() == 1 && selected.first().row() == rowOf(*tab, "L2"), qPrintable(context));
        QVERIFY2(ticked() == QStringList{"L2"}, qPrintable(context));
        QVERIFY2(label(*tab, "labelInvalidNum") == unknownOfL2, qPrintable(context));
    }
    QCOMPARE(t->model()->rowCount(), 8);

    const QString path = m_files.filePath("L2.zip");
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Yes);
    answerer.chooseFile(path);
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(tab->findChild<QPushButton *>("pushButtonDownload"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts().value(2), QString("下载成功！"));
    QCOMPARE(RiddleService::arguments(m_server->requests().at(1)).value("ltfid"), QString("L2"));
    QCOMPARE(FileTest::content(path), ResultZip);

    QCOMPARE(ShkjDB::delShkjByID("L2"), 0);
    QVERIFY(ListShown::refreshed(*tab));
    int first = -1;
    for (int row = 0; row < t->model()->rowCount() && first < 0; ++row) {
        if (!text(*tab, row, 13).isEmpty())
            first = row;
    }
    QVERIFY(first >= 0);
    QCOMPARE(tab->m_currentRecordId, rowIds(*tab).at(first));
    QCOMPARE(t->selectionModel()->selectedRows().first().row(), first);
    QVERIFY(ticked().contains(rowIds(*tab).at(first)));
}

void tst_FormShkjFinished::theChosenRecordIsTheCurrentRow_data()
{
    QTest::addColumn<int>("clicked");
    // The memo column sorted descending after the click.
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QList<int>>("keys");
    QTest::newRow("arrows") << 0 << false << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down};
    // Control with Home and End: alone they move along the row.
    QTest::newRow("Control+End") << 0 << false << QList<int>{Qt::Key_End};
    QTest::newRow("Control+Home") << 3 << false << QList<int>{Qt::Key_Home};
    QTest::newRow("Page Down") << 0 << false << QList<int>{Qt::Key_PageDown};
    QTest::newRow("Page Up") << 5 << false << QList<int>{Qt::Key_PageUp};
    QTest::newRow("a sort") << 1 << true << QList<int>{};
    QTest::newRow("an arrow after a sort") << 1 << true << QList<int>{Qt::Key_Down};
}

// The user clicks a record, then moves through the rows by keys: the highlighted row is the
// record 检测对比 shows and 下载 downloads, not the one clicked last.
void tst_FormShkjFinished::theChosenRecordIsTheCurrentRow()
{
    QFETCH(int, clicked);
    QFETCH(bool, sorted);
    QFETCH(QList<int>, keys);
    QList<Row> records;
    for (int i = 1; i <= 6; ++i)
        records << record(QStringLiteral("L%1").arg(i), "2", QStringLiteral("1000,%1,%2").arg(i * 100).arg(1000 - i * 100));
    store(records);
    auto tab = openTab();
    QTableView *t = table(*tab);
    tab->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.get()));
    const QString clickedId = rowIds(*tab).at(clicked);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(clicked, 3)).center());
    KOV_TRY_VERIFY(t->hasFocus());
    if (sorted)
        t->sortByColumn(ShkjTasks::MemoColumn, Qt::DescendingOrder);
    for (int key : keys) {
        const bool control = key == Qt::Key_Home || key == Qt::Key_End;
        QTest::keyClick(t, Qt::Key(key), control ? Qt::ControlModifier : Qt::NoModifier);
    }

    const QString current = rowIds(*tab).at(t->currentIndex().row());
    QCOMPARE(current == clickedId, keys.isEmpty());
    const int unknown = current.mid(1).toInt() * 100;
    QCOMPARE(label(*tab, "labelInvalidNum"),
             QStringLiteral("未知:%1(%2%)").arg(unknown).arg(QString::number(unknown / 10.0, 'f', 2)));
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Yes);
    // A file of each row's own: rows that reach the same record would else be asked whether
    // to replace the file the row before saved.
    answerer.chooseFile(m_files.filePath(QStringLiteral("%1 %2.zip").arg(current, QLatin1String(QTest::currentDataTag()))));
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(tab->findChild<QPushButton *>("pushButtonDownload"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts().value(2), QString("下载成功！"));
    QCOMPARE(RiddleService::arguments(m_server->requests().at(1)).value("ltfid"), current);
}

// The user chose a record and went on to 下载实号快检结果: the sync's passes bring that record
// changed, and others beside it, and the focus stays on the button, which stays enabled.
void tst_FormShkjFinished::aPassKeepsTheFocusOnTheDownloadButton()
{
    QList<Row> records;
    for (int i = 1; i <= 5; ++i)
        records << record(QStringLiteral("L%1").arg(i), "2");
    store(records);
    auto tab = openTab();
    QTableView *t = table(*tab);
    tab->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.get(), TestBound::remainingMs()));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(rowOf(*tab, "L2"), 3)).center());
    KOV_FIND_CHILD(download, QPushButton, tab.get(), "pushButtonDownload");
    download->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), download);
    for (int pass = 1; pass <= 5; ++pass) {
        Row changed = record(QStringLiteral("L2"), "2");
        changed["memo"] = QStringLiteral("第%1次").arg(pass);
        store({changed, record(QStringLiteral("N%1").arg(pass), "2")});
        QVERIFY(ListShown::refreshed(*tab));
        QCoreApplication::processEvents();
        const QString context = QStringLiteral("pass %1").arg(pass);
        QVERIFY2(QApplication::focusWidget() == download && download->isEnabled(), qPrintable(context));
        QVERIFY2(tab->m_currentRecordId == QLatin1String("L2"), qPrintable(context));
    }
}

// The user chose L00002 and scrolled away from it to read others. A refresh every few seconds
// leaves the table where the user reads, tasks coming in above or not, and L00002 chosen.
void tst_FormShkjFinished::refreshesKeepTheRowsInView()
{
    QList<Row> records;
    for (int i = 0; i < 300; ++i)
        records << record(QStringLiteral("L%1").arg(i, 5, 10, QLatin1Char('0')), "3");
    store(records);
    auto tab = openTab();
    QTableView *t = table(*tab);
    tab->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.get()));
    t->setFocus();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(rowOf(*tab, "L00002"), 3)).center());
    KOV_TRY_VERIFY(t->hasFocus());
    QCOMPARE(tab->m_currentRecordId, QString("L00002"));
    t->verticalScrollBar()->setValue(150);
    const QString top = rowIds(*tab).at(t->rowAt(0));

    for (int refresh = 1; refresh <= 3; ++refresh) {
        // Refresh 2 brings nothing new.
        if (refresh != 2)
            store({record(QStringLiteral("L9%1").arg(refresh), "2")});
        QVERIFY(ListShown::refreshed(*tab));
        // The keyboard's place comes back once the event loop runs.
        QCoreApplication::processEvents();
        const QString context = QStringLiteral("refresh %1").arg(refresh);
        QVERIFY2(rowIds(*tab).at(t->rowAt(0)) == top, qPrintable(context + ": " + rowIds(*tab).at(t->rowAt(0))));
        QVERIFY2(tab->m_currentRecordId == "L00002", qPrintable(context));
        const QModelIndexList selected = t->selectionModel()->selectedRows();
        QVERIFY2(selected.size() == 1 && selected.first().row() == rowOf(*tab, "L00002"), qPrintable(context));
        QVERIFY2(t->currentIndex().row() == rowOf(*tab, "L00002"), qPrintable(context));
    }
}

// The user sorted the records by their time: records coming in, a changed one, or a list laid
// anew by a filter show in that order too.
void tst_FormShkjFinished::refreshesKeepTheSortTheUserChose()
{
    const auto timed = [](const QString &id, const QString &status, int minute) {
        Row task = record(id, status);
        task["inserttime"] = QStringLiteral("2026-12-12 10:%1:00").arg(minute, 2, 10, QLatin1Char('0'));
        return task;
    };
    store({timed("L1", "2", 30), timed("L2", "3", 10), timed("L3", "2", 20)});
    auto tab = openTab();
    QTableView *t = table(*tab);
    t->sortByColumn(6, Qt::AscendingOrder);
    QCOMPARE(rowIds(*tab), (QStringList{"L2", "L3", "L1"}));

    store({timed("L4", "2", 15), timed("L3", "2", 40)});
    QVERIFY(ListShown::refreshed(*tab));
    QCOMPARE(rowIds(*tab), (QStringList{"L2", "L4", "L1", "L3"}));
    QVERIFY(ListShown::after(*tab, [&] { QTest::mouseClick(tab->findChild<QRadioButton *>("radioButtonUndownoad"), Qt::LeftButton); }));
    QCOMPARE(rowIds(*tab), (QStringList{"L4", "L1", "L3"}));
    QCOMPARE(t->horizontalHeader()->sortIndicatorSection(), 6);
}

// The sync refreshes the tab every few seconds while a check runs, mostly with the same
// uploads and records: such a refresh leaves every row's cells and widgets as they are; a
// changed list shows.
void tst_FormShkjFinished::refreshOfTheSameListsLeavesRowsAndWidgets()
{
    addUpload("a.txt", 3);
    store({record("L1", "2"), record("L2", "3"), record("L3", "1")});
    auto tab = openTab();
    QTableView *t = table(*tab);
    const auto cells = [t] {
        QList<const void *> cells;
        for (int row = 0; row < t->model()->rowCount(); ++row) {
            for (int column = 0; column < t->model()->columnCount(); ++column)
                cells << widget(t, row, column);
        }
        return cells;
    };
    // The cells are the model's: a refresh that leaves them emits no change.
    QSignalSpy changed(t->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(t->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(t->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(t->model(), &QAbstractItemModel::layoutChanged);
    const QList<const void *> before = cells();
    QVERIFY(before.contains(widget(t, rowOf(*tab, "L2"), 8)));
    // The lists read are known by their digest: nothing is planned for them, nothing applied.
    const quint64 listsShown = tab->m_model->version();
    QVERIFY(ListShown::refreshed(*tab));
    QCOMPARE(cells(), before);
    QCOMPARE(changed.count() + reset.count() + inserted.count() + moved.count(), 0);
    QCOMPARE(tab->m_model->version(), listsShown);

    store({record("L3", "2")});
    QVERIFY(ListShown::refreshed(*tab));
    QCOMPARE(t->model()->rowCount(), 4);
    QCOMPARE(qobject_cast<QLabel *>(widget(t, rowOf(*tab, "L3"), 1))->property("value").toString(), QString("2"));
}

// An upload in progress reports each pack it sent, and the page refreshes the tab: the refresh
// redraws that upload's row, its bar with it, and leaves every other row and widget as it is.
void tst_FormShkjFinished::refreshAfterAnUploadProgressedRedrawsThatRowOnly()
{
    const int moving = addUpload("moving.txt", 1, 10);
    const int waiting = addUpload("waiting.txt", 1, 20);
    store({record("L1", "2"), record("L2", "3")});
    auto tab = openTab();
    QTableView *t = table(*tab);
    const auto widgets = [t](int row) { return QList<QWidget *>{widget(t, row, 1), widget(t, row, 7), widget(t, row, 8)}; };
    const auto bar = [&](int upload) {
        const QProgressBar *shown = widget(t, rowOf(*tab, QString::number(upload)), 7)->findChild<QProgressBar *>();
        return shown ? shown->text() : QString("no bar");
    };
    QCOMPARE(bar(moving), QString("上传：10%"));
    QMap<QString, QList<QWidget *>> before;
    for (const QString &id : {QString::number(waiting), QString("L1"), QString("L2")})
        before.insert(id, widgets(rowOf(*tab, id)));
    QSignalSpy changed(t->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(t->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(t->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(t->model(), &QAbstractItemModel::rowsRemoved);

    QCOMPARE(KOVDataBase::updateFileUploadPercent(moving, 60), 0);
    QVERIFY(ListShown::refreshed(*tab));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(reset.count() + inserted.count() + removed.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), rowOf(*tab, QString::number(moving)));
    QCOMPARE(changed.first().at(1).toModelIndex().row(), rowOf(*tab, QString::number(moving)));
    QCOMPARE(bar(moving), QString("上传：60%"));
    for (auto row = before.cbegin(); row != before.cend(); ++row)
        QCOMPARE(widgets(rowOf(*tab, row.key())), row.value());
}

void tst_FormShkjFinished::refreshOfManyScatteredChangesLaysTheListAnew_data()
{
    QTest::addColumn<QString>("change");
    // Every other record downloaded elsewhere: as many changed rows apart.
    QTest::newRow("every other record downloaded") << "downloaded";
    // "已下载" over a list whose records to download lie between the others: as many runs removed.
    QTest::newRow("every other record filtered out") << "filtered";
    // "全部" after "已下载", sorted by name: the records added lie between the others.
    QTest::newRow("every other record filtered in") << "added";
}

// Each changed row, each run of removed rows and each added row costs the sort proxy and the
// view a pass over all rows: a refresh of many scattered changes lays the list anew in one pass,
// its rows right.
void tst_FormShkjFinished::refreshOfManyScatteredChangesLaysTheListAnew()
{
    QFETCH(QString, change);
    const int records = 200;
    QList<Row> list;
    for (int i = 0; i < records; ++i)
        list << record(QStringLiteral("L%1").arg(1000 + i), change != "downloaded" && i % 2 ? "2" : "3");
    store(list);
    auto tab = openTab();
    QTableView *t = table(*tab);
    QCOMPARE(t->model()->rowCount(), records);
    if (change == "added") {
        QVERIFY(ListShown::after(*tab, [&] {
            QTest::mouseClick(tab->findChild<QRadioButton *>("radioButtonDownload"), Qt::LeftButton);
        }));
        t->sortByColumn(2, Qt::AscendingOrder);
    }
    QSignalSpy changed(t->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(t->model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(t->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(t->model(), &QAbstractItemModel::rowsInserted);

    if (change == "added") {
        QVERIFY(ListShown::after(*tab, [&] {
            QTest::mouseClick(tab->findChild<QRadioButton *>("radioButtonAll"), Qt::LeftButton);
        }));
    } else if (change == "downloaded") {
        QList<Row> downloaded;
        for (int i = 0; i < records; i += 2)
            downloaded << record(QStringLiteral("L%1").arg(1000 + i), "2");
        store(downloaded);
        QVERIFY(ListShown::refreshed(*tab));
    } else {
        QVERIFY(ListShown::after(*tab, [&] {
            QTest::mouseClick(tab->findChild<QRadioButton *>("radioButtonDownload"), Qt::LeftButton);
        }));
    }
    QCOMPARE(reset.count(), 1);
    // The first record row of a list laid anew is ticked.
    const auto rowChanges = std::count_if(changed.cbegin(), changed.cend(), [](const QList<QVariant> &change) {
        return change.at(2).value<QVector<int>>() != QVector<int>{Qt::CheckStateRole};
    });
    QCOMPARE(rowChanges + removed.count() + inserted.count(), 0);
    QCOMPARE(t->model()->rowCount(), change == "filtered" ? records / 2 : records);
    for (int i = 0; i < records; i += 2) {
        const int row = rowOf(*tab, QStringLiteral("L%1").arg(1000 + i));
        QVERIFY(row >= 0);
        QCOMPARE(t->model()->index(row, 1).data(Qt::UserRole).toString(), QString(change == "downloaded" ? "2" : "3"));
    }
    if (change == "added")
        QCOMPARE(rowIds(*tab).mid(0, 3), (QStringList{"L1000", "L1001", "L1002"}));
}

// Records without an id share the empty one: rows that cannot be told apart by their key are
// laid anew, so that a record gone leaves no row behind.
void tst_FormShkjFinished::rowsOfOneKeyLeaveNoStaleRow()
{
    for (const char *detail : {"x", "y"})
        QVERIFY(SqlTest::exec("insert into user.SHXZ_SHKJ (LTF_ID, USER_CODE, DEAL_STATUS, DETAIL, ISDEL) "
                              "values (NULL, ?, '3', ?, 'N')",
                              {UserCode, QString::fromLatin1(detail)}));
    store({record("L71", "3")});
    auto tab = openTab();
    QTableView *t = table(*tab);
    QCOMPARE(t->model()->rowCount(), 3);

    QVERIFY(SqlTest::exec("delete from user.SHXZ_SHKJ where DETAIL = 'x'"));
    QVERIFY(ListShown::refreshed(*tab));
    QCOMPARE(t->model()->rowCount(), 2);
    QCOMPARE(rowIds(*tab).count(QString()), 1);
}

// The user queues a file while records show: its row comes with the other uploads, before the
// records, as the list reads.
void tst_FormShkjFinished::aFileQueuedLaterComesBeforeTheRecords()
{
    const int first = addUpload("first.txt", 1);
    store({record("L1", "2"), record("L2", "3")});
    auto tab = openTab();
    const int later = addUpload("later.txt", 0, 0);
    QVERIFY(ListShown::refreshed(*tab));
    QCOMPARE(rowIds(*tab).mid(0, 2).toSet(), (QSet<QString>{QString::number(first), QString::number(later)}));
    QCOMPARE(table(*tab)->model()->rowCount(), 4);
}

// The lists are read on a thread of their own: the user signs off while they are read, and the
// tab stays empty.
void tst_FormShkjFinished::aListReadForAnAccountThatWentIsNotShown()
{
    store({record("L1", "2")});
    auto tab = openTab();
    auto *reader = tab->findChild<ListReader *>();
    store({record("L2", "2")});
    tab->onDataUpdated();
    tab->setAccountInfo({});
    KOV_TRY_VERIFY(!reader->isReading());
    QCOMPARE(text(*tab, 5, 4), QString("暂无信息"));
    QCOMPARE(table(*tab)->model()->rowCount(), 10);
}

// The user clicks "已下载" while the whole list is read: the tab shows the downloaded records
// once, not the whole list first.
void tst_FormShkjFinished::aListReadForAFilterLeftIsNotShown()
{
    store({record("L2", "2"), record("L3", "3")});
    auto tab = openTab();
    auto *reader = tab->findChild<ListReader *>();
    store({record("L4", "2")});
    QSignalSpy shown(tab.get(), &FormShkjFinished::listShown);
    tab->onDataUpdated();
    QTest::mouseClick(tab->findChild<QRadioButton *>("radioButtonDownload"), Qt::LeftButton);
    KOV_TRY_VERIFY(!reader->isReading());
    QCOMPARE(shown.count(), 1);
    QCOMPARE(rowIds(*tab), QStringList{"L3"});
}

// The user ticks a record while the list of "已下载" is read (laid anew: the records to
// download lie between the others): the tick stays once the list shows.
void tst_FormShkjFinished::aTickMadeWhileTheListIsReadStays()
{
    QList<Row> list;
    for (int i = 0; i < 100; ++i)
        list << record(QStringLiteral("L%1").arg(1000 + i), i % 2 ? "2" : "3");
    store(list);
    auto tab = openTab();
    QTableView *t = table(*tab);
    auto *reader = tab->findChild<ListReader *>();
    QSignalSpy reset(t->model(), &QAbstractItemModel::modelReset);
    QTest::mouseClick(tab->findChild<QRadioButton *>("radioButtonDownload"), Qt::LeftButton);
    tick(t, rowOf(*tab, "L1050"), Qt::Checked);
    KOV_TRY_VERIFY(!reader->isReading());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(t->model()->rowCount(), 50);
    QCOMPARE(checkState(t, rowOf(*tab, "L1050")), Qt::Checked);
}

void tst_FormShkjFinished::aListShowsWhileTheUserClicksThroughTheRows_data()
{
    QTest::addColumn<bool>("filter");
    // One record changed: its row changes in place.
    QTest::newRow("in place") << false;
    // "已下载" over a list whose records to download lie between the others: laid anew.
    QTest::newRow("laid anew") << true;
}

// The user clicks one row after another, each ticking its task, while a refresh reads (the read
// held at the database until the clicks are done): the list shows all the same (a tick does not
// make it stale), the task ticked last ticked alone.
void tst_FormShkjFinished::aListShowsWhileTheUserClicksThroughTheRows()
{
    QFETCH(bool, filter);
    QList<Row> list;
    for (int i = 0; i < 100; ++i)
        list << record(QStringLiteral("L%1").arg(1000 + i), i % 2 ? "2" : "3");
    store(list);
    auto tab = openTab();
    QTableView *t = table(*tab);
    if (!filter) {
        Row changed = list.first();
        changed["memo"] = QStringLiteral("改过");
        store({changed});
    }
    QString last;
    QVERIFY(ListShown::after(*tab, [&] {
        KOVDataBase::runExclusive([&] {
            if (filter)
                QTest::mouseClick(tab->findChild<QRadioButton *>("radioButtonDownload"), Qt::LeftButton);
            else
                tab->onDataUpdated();
            for (int click = 1; click <= 10; ++click) {
                // Tasks the list keeps either way.
                last = QStringLiteral("L%1").arg(1000 + 2 * click);
                emit t->clicked(t->model()->index(rowOf(*tab, last), 2));
            }
            return true;
        });
    }));
    QCOMPARE(t->model()->rowCount(), filter ? 50 : 100);
    if (!filter)
        QCOMPARE(t->model()->index(rowOf(*tab, "L1000"), 3).data().toString(), QString("改过"));
    QCOMPARE(tickedRows(t), QList<int>{rowOf(*tab, last)});
}

// Records downloaded elsewhere in a few places while "未下载" shows: those rows go, and only
// those.
void tst_FormShkjFinished::rowsGoneInSeveralPlacesLeaveTheOthers()
{
    store({record("L1", "2"), record("L2", "2"), record("L3", "2"), record("L4", "2"), record("L5", "2"),
           record("L6", "2")});
    auto tab = openTab();
    QVERIFY(ListShown::after(*tab, [&] {
        QTest::mouseClick(tab->findChild<QRadioButton *>("radioButtonUndownoad"), Qt::LeftButton);
    }));
    QTableView *t = table(*tab);
    const QStringList before = rowIds(*tab);
    QCOMPARE(before.size(), 6);
    QSignalSpy reset(t->model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(t->model(), &QAbstractItemModel::rowsRemoved);
    store({record("L2", "3"), record("L4", "3"), record("L5", "3")});
    QVERIFY(ListShown::refreshed(*tab));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(removed.count(), 2);
    QStringList left = before;
    for (const QString &gone : {"L2", "L4", "L5"})
        left.removeOne(gone);
    QCOMPARE(rowIds(*tab), left);
}

void tst_FormShkjFinished::deleteHidesRecordsAndRemovesUploads()
{
    store({record("L2", "2"), record("L3", "3")});
    const int upload = addUpload("a.txt", -4);
    auto tab = openTab();
    QTableView *t = table(*tab);
    for (int row = 0; row < t->model()->rowCount(); ++row)
        tick(t, row, Qt::Unchecked);
    tick(t, rowOf(*tab, "L2"), Qt::Checked);
    tick(t, rowOf(*tab, QString::number(upload)), Qt::Checked);

    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::No);
    QTest::mouseClick(tab->findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
    QCOMPARE(t->model()->rowCount(), 3);
    answerer.pressButton(QDialogButtonBox::Yes);
    QVERIFY(ListShown::after(*tab, [&] { QTest::mouseClick(tab->findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton); }));
    QCOMPARE(answerer.seenTitles(), (QStringList{"确认", "确认"}));
    QCOMPARE(answerer.seenTexts().first(), QString("您确定要删除吗？"));
    QCOMPARE(rowIds(*tab), QStringList{"L3"});
    QCOMPARE(SqlTest::value("select ISDEL from user.SHXZ_SHKJ where LTF_ID='L2'").toString(), QString("Y"));
    QCOMPARE(SqlTest::value("select count(*) from user.FILE_UPLOAD").toInt(), 0);

    // Nothing checked.
    tick(t, 0, Qt::Unchecked);
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(tab->findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts().last(), QString("请选择要删除的单子"));
}

void tst_FormShkjFinished::deleteTakesTheRowsTickedBeforeTheQuestion()
{
    store({record("L2", "2"), record("L3", "3")});
    auto tab = openTab();
    QTableView *t = table(*tab);
    for (int row = 0; row < t->model()->rowCount(); ++row)
        tick(t, row, Qt::Unchecked);
    const int ticked = rowOf(*tab, "L3");
    tick(t, ticked, Qt::Checked);

    // A sync refresh while the question is open adds rows above the ticked one.
    DialogAnswerer answerer;
    answerer.handle([&](QWidget *widget) {
        store({record("L0", "2"), record("L1", "2")});
        addUpload("b.txt", -4);
        QVERIFY(ListShown::refreshed(*tab));
        QVERIFY(rowOf(*tab, "L3") != ticked);
        qobject_cast<QMessageBox *>(widget)->button(QMessageBox::Yes)->click();
    });
    QTest::mouseClick(tab->findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts().value(0), QString("您确定要删除吗？"));
    QCOMPARE(SqlTest::value("select ISDEL from user.SHXZ_SHKJ where LTF_ID='L3'").toString(), QString("Y"));
    QCOMPARE(SqlTest::value("select group_concat(LTF_ID) from user.SHXZ_SHKJ where ISDEL='Y'").toString(), QString("L3"));
    QCOMPARE(SqlTest::value("select count(*) from user.FILE_UPLOAD").toInt(), 1);
}

void tst_FormShkjFinished::views()
{
    store({record("L2", "2"), record("L3", "3")});
    QCOMPARE(KOVDataBase::addFileUpload("shkj", "", UserCode, "a.txt", "/data/a.txt", "1", "1", ""), 0);
    const int upload = SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
    QCOMPARE(KOVDataBase::updateFileUploadState(upload, -4, "余额不足", ""), 0);
    QVERIFY(ShkjFiles::writeRtn(UserCode, "L2", "[2026-12-12 10:00:00] 部分非法\r\n有效700个，无效2个，限制0个\r\n1380000"));
    QFile::remove(ShkjFiles::rtnFilePath(UserCode, "L3"));
    auto tab = openTab();
    QTableView *t = table(*tab);
    DialogAnswerer answerer;
    QString valid;
    answerer.handle([&valid](QWidget *dialog) {
        // Closed in any case, so that a missing label fails the comparison below, not the run.
        const QLabel *label = dialog->findChild<QLabel *>("labelTotalValid");
        valid = label ? label->text() : QStringLiteral("no labelTotalValid");
        qobject_cast<QDialog *>(dialog)->reject();
    });
    QTest::mouseClick(qobject_cast<QPushButton *>(widget(t, rowOf(*tab, "L2"), 8)), Qt::LeftButton);
    QCOMPARE(valid, QString("700"));
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(qobject_cast<QPushButton *>(widget(t, rowOf(*tab, "L3"), 8)), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts().last(), QString("号码已经全部接收!"));
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(qobject_cast<QPushButton *>(widget(t, rowOf(*tab, QString::number(upload)), 8)),
                      Qt::LeftButton);
    QCOMPARE(answerer.seenTexts().last(), QString("余额不足"));
    QCOMPARE(answerer.answered(), 3);
}

void tst_FormShkjFinished::resultPanel_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("quickStats");
    QTest::addColumn<QString>("quickList");
    QTest::addColumn<QString>("forecastStats");
    QTest::addColumn<QString>("forecastList");
    // real, unknown, forecast real, empty, stopped, off
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QString>("unknownText");
    QTest::addColumn<QString>("tip");

    const QString stats5 = "空号:100|停机:50|关机:50|实号:800|x";
    QTest::newRow("1000 with 750 real") << "1000" << "a|b|实号:750" << "1000,250,750" << stats5 << "100,50,50,800"
                                        << QList<int>{375, 125, 400, 50, 25, 25} << "未知:250(25.00%)" << "";
    QTest::newRow("four forecast fields") << "1000" << "a|b|实号:750" << "1000,250,750" << "a|b|c|d"
                                          << "100,50,50,800" << QList<int>{375, 125, 0, 0, 0, 0}
                                          << "未知:250(25.00%)" << "<font color=red>数量不足，无法预测。</font>";
    QTest::newRow("3 with 1 real") << "3" << "a|b|c" << "3,2,1" << stats5 << "1,1,0,1"
                                   << QList<int>{166, 333, 166, 166, 166, 0} << "未知:2(66.67%)" << "";
    QTest::newRow("total 0") << "0" << "a|b|c" << "0,0,5" << stats5 << "1,1,1,1" << QList<int>{0, 0, 0, 0, 0, 0}
                             << "未知" << "";
    QTest::newRow("counts over the total") << "10" << "a|b|c" << "10,0,20" << stats5 << "100,1,1,1"
                                           << QList<int>{500, 0, 50, 500, 50, 50} << "未知:-10(-100.00%)" << "";
}

void tst_FormShkjFinished::resultPanel()
{
    QFETCH(QString, total);
    QFETCH(QString, quickStats);
    QFETCH(QString, quickList);
    QFETCH(QString, forecastStats);
    QFETCH(QString, forecastList);
    QFETCH(QList<int>, widths);
    QFETCH(QString, unknownText);
    QFETCH(QString, tip);
    FormShkjFinished tab;
    tab.showResultStatistics(total, {quickStats, forecastStats}, {quickList, forecastList}, "2");
    const QList<int> shown{width(tab, "labelBarShiHao"), width(tab, "labelBarWeizhi"), width(tab, "labelBarShiHao2"),
                           width(tab, "labelBarKong"),   width(tab, "labelBarTing"),   width(tab, "labelBarGuan")};
    QCOMPARE(shown, widths);
    QCOMPARE(label(tab, "labelInvalidNum"), unknownText);
    QCOMPARE(label(tab, "labelTip"), tip);
    QVERIFY(tab.findChild<QPushButton *>("pushButtonDownload")->isEnabled());
    for (const QLabel *shownLabel : tab.findChild<QGroupBox *>("groupBox_5")->findChildren<QLabel *>()) {
        QVERIFY(!shownLabel->text().contains("nan"));
        QVERIFY(!shownLabel->text().contains("inf"));
    }
    if (tip.isEmpty() && total != "0")
        QCOMPARE(label(tab, "labelKong"), QString("空号:100"));
    tab.resetResultStatistics();
    QVERIFY(!tab.findChild<QPushButton *>("pushButtonDownload")->isEnabled());
    QCOMPARE(width(tab, "labelBarShiHao"), 0);
}

void tst_FormShkjFinished::downloadSavesCachesAndRecords()
{
    store({record("L2", "2")});
    auto tab = openTab();
    QSignalSpy downloaded(tab.get(), &FormShkjFinished::dataDownload);
    connect(tab.get(), &FormShkjFinished::dataDownload, tab.get(), &FormShkjFinished::onDataUpdated);
    const QString path = m_files.filePath("result.zip");
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Yes);
    answerer.chooseFile(path);
    answerer.pressButton(QDialogButtonBox::Ok);
    KOV_FIND_CHILD(download, QPushButton, tab, "pushButtonDownload");
    DaysAround days;
    // The download's refresh shows the record downloaded.
    QVERIFY(ListShown::after(*tab, [&] { QTest::mouseClick(download, Qt::LeftButton); }));
    days.close();
    QCOMPARE(answerer.seenTexts().value(0), QString("您确定要下载吗？"));
    QCOMPARE(answerer.seenTitles().value(1), QString("另存为"));
    QCOMPARE(answerer.seenTexts().value(2), QString("下载成功！"));
    QCOMPARE(RiddleService::methods(*m_server), (QStringList{"UserServiceVerify", "DlShkjResultFile"}));
    QCOMPARE(RiddleService::arguments(m_server->requests().at(0)),
             (Row{{"funcName", "DlShkjResultFile"}, {"funcArgs", "2,300"}, {"userHash", "S-5ec2e7"}}));
    QCOMPARE(RiddleService::arguments(m_server->requests().at(1)), (Row{{"ltfid", "L2"}, {"userHash", "S-5ec2e7"}}));
    QCOMPARE(FileTest::content(path), ResultZip);
    QCOMPARE(downloaded.size(), 1);
    const QString cache = ShkjDB::getShkjCachePath("L2");
    QVERIFY2(cache.endsWith("/L2/result.zip"), qPrintable(cache));
    QVERIFY2(days.anyDay([&](const QDate &day) {
                 return cache.contains("/Data/u1/cache/shkj/download/" + day.toString("yyyyMM") + "/");
             }),
             qPrintable(cache));
    QCOMPARE(FileTest::content(cache), ResultZip);
    QCOMPARE(ShkjDB::getShkjCheckInfos(UserCode).value("dealstatus"), QString("3"));
    QCOMPARE(KOVDataBase::getExportDir(), m_files.path());
    // Redrawn: the record shows as downloaded.
    QCOMPARE(qobject_cast<QLabel *>(widget(table(*tab), rowOf(*tab, "L2"), 1))->property("value").toString(),
             QString("3"));

    // Again: no question, no request; the cached copy replaces the chosen file.
    FileTest::writeText(path, "older");
    chooseExisting(answerer, path);
    answerer.pressButton(QDialogButtonBox::Yes); // replace it
    answerer.pressButton(QDialogButtonBox::Ok);
    tab->on_tableWidget_cellDoubleClicked(0, 0);
    QCOMPARE(answerer.seenTexts().last(), QString("下载成功！"));
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(FileTest::content(path), ResultZip);
    QCOMPARE(downloaded.size(), 1);
    QFile::remove(cache);
}

void tst_FormShkjFinished::downloadFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message"); // last box shown; "" for none
    QTest::addColumn<QStringList>("calls");
    const QStringList both{"UserServiceVerify", "DlShkjResultFile"};
    QTest::newRow("unwritable path") << "unwritable" << "文件保存失败！" << both;
    QTest::newRow("check refused") << "refused" << "余额不足" << QStringList{"UserServiceVerify"};
    QTest::newRow("download refused") << "download" << "文件不存在" << both;
    QTest::newRow("save cancelled") << "cancel" << "" << QStringList();
    QTest::newRow("question answered No") << "no" << "" << QStringList();
    QTest::newRow("upload row") << "upload" << "无法获取下载文件必要的信息！" << QStringList();
}

void tst_FormShkjFinished::downloadFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QStringList, calls);
    store({record("L2", "2")});
    const int upload = addUpload("a.txt", -4);
    if (fault == "refused")
        m_server->answerReturn("UserServiceVerify", R"({"rtnCode":0,"rtnMemo":"余额不足"})");
    if (fault == "download")
        m_server->answerReturn("DlShkjResultFile", R"({"rtnCode":-1,"rtnMemo":"文件不存在"})");
    auto tab = openTab();
    QSignalSpy downloaded(tab.get(), &FormShkjFinished::dataDownload);
    QVERIFY(KOVDataBase::updateExportDir("/kept"));
    DialogAnswerer answerer;
    if (fault == "upload") {
        tab->on_tableWidget_cellClicked(rowOf(*tab, QString::number(upload)), 2);
    } else {
        answerer.pressButton(fault == "no" ? QDialogButtonBox::No : QDialogButtonBox::Yes);
        if (fault == "cancel")
            answerer.reject();
        else
            answerer.chooseFile(fault == "unwritable" ? "/nonexistent-folder/result.zip" : m_files.filePath("r.zip"));
    }
    answerer.pressButton(QDialogButtonBox::Ok);
    tab->on_pushButtonDownload_clicked();

    QCOMPARE(RiddleService::methods(*m_server), calls);
    if (!message.isEmpty())
        QCOMPARE(answerer.seenTexts().last(), message);
    QVERIFY(!answerer.seenTexts().contains("下载成功！"));
    QCOMPARE(downloaded.size(), 0);
    QCOMPARE(ShkjDB::getShkjCachePath("L2"), QString());
    QCOMPARE(ShkjDB::getShkjCheckInfos(UserCode).value("dealstatus"), QString("2"));
    if (fault == "cancel" || fault == "no")
        QCOMPARE(KOVDataBase::getExportDir(), QString("/kept"));
}

// Another program reads the database file while the result is fetched: the user's file is saved,
// but the cached copy that the record could not take is removed, and the record stays to be
// fetched again, asked for and billed as the first time; the user is told both.
void tst_FormShkjFinished::aResultNoRecordTookLeavesNoCachedCopy()
{
    store({record("L2", "2")});
    auto tab = openTab();
    const QString path = m_files.filePath("unrecorded.zip");
    std::optional<HeldDatabase> holder;
    DebugCapture capture;
    {
        DialogAnswerer answerer;
        answerer.setScreenshotLibrary(QStringLiteral("KOVRiddle"));
        // While the user chooses where to save.
        answerer.setInspector([&](QWidget *widget) {
            if (qobject_cast<QFileDialog *>(widget))
                holder.emplace(m_database->userDir() + "/user.db");
        });
        answerer.pressButton(QDialogButtonBox::Yes);
        answerer.chooseFile(path);
        answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("not-recorded"));
        tab->on_pushButtonDownload_clicked();
        QCOMPARE(answerer.seenTexts().last(),
                 "下载成功，文件已保存到：\n" + QDir::toNativeSeparators(path)
                     + "\n但任务的下载状态未能保存，仍显示为未下载；再次下载将重新确认，并可能再次扣费。");
    }
    QVERIFY(holder && holder->isHeld());
    holder.reset();
    QCOMPARE(FileTest::content(path), ResultZip);
    const QRegularExpression removed(QStringLiteral("cached result (.*) not recorded, removed"));
    const QRegularExpressionMatch match = removed.match(capture.text());
    QVERIFY2(match.hasMatch(), qPrintable(capture.text()));
    QVERIFY(match.captured(1).endsWith("/L2/unrecorded.zip"));
    QVERIFY(!QFile::exists(match.captured(1)));
    QCOMPARE(ShkjDB::getShkjCachePath("L2"), QString());
    QCOMPARE(ShkjDB::getShkjCheckInfos(UserCode).value("dealstatus"), QString("2"));

    // As the message says: the next download is asked for and checked with the service as the first.
    DialogAnswerer again;
    again.pressButton(QDialogButtonBox::Yes);
    again.chooseFile(m_files.filePath("again.zip"));
    again.pressButton(QDialogButtonBox::Ok);
    tab->on_pushButtonDownload_clicked();
    QCOMPARE(again.seenTexts().value(0), QString("您确定要下载吗？"));
    QCOMPARE(again.seenTexts().last(), QString("下载成功！"));
    QCOMPARE(RiddleService::methods(*m_server).count("UserServiceVerify"), 2);
    QCOMPARE(RiddleService::arguments(m_server->requests().at(2)).value("funcArgs"), QString("2,300"));
    QCOMPARE(ShkjDB::getShkjCheckInfos(UserCode).value("dealstatus"), QString("3"));
    QFile::remove(ShkjDB::getShkjCachePath("L2"));
}

void tst_FormShkjFinished::recordsKeepTheirOwnCache_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("names"); // the names the records' results are saved under
    QTest::newRow("one name for two records") << QStringList{"LA", "LB"} << QStringList{"same.zip", "same.zip"};
    QTest::newRow("record 1 as 2_r.zip, record 1_2 as r.zip")
        << QStringList{"1", "1_2"} << QStringList{"2_r.zip", "r.zip"};
}

// Each record's result is fetched once, then saved again from its cached copy, never the
// other record's.
void tst_FormShkjFinished::recordsKeepTheirOwnCache()
{
    QFETCH(QStringList, ids);
    QFETCH(QStringList, names);
    store({record(ids.at(0), "2"), record(ids.at(1), "2")});
    for (const QString &id : ids)
        m_server->answerReturn("DlShkjResultFile", "ltfid", id,
                               QStringLiteral(R"({"rtnCode":1,"fileContent":"%1"})").arg(QString::fromLatin1(id.toLatin1().toBase64())));
    auto tab = openTab();
    connect(tab.get(), &FormShkjFinished::dataDownload, tab.get(), &FormShkjFinished::onDataUpdated);
    QVERIFY(QDir(m_files.filePath("saved")).removeRecursively());
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < ids.size(); ++i) {
            const QString path = m_files.filePath(QStringLiteral("saved/%1/%2/").arg(pass).arg(i) + names.at(i));
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            DialogAnswerer answerer;
            tab->on_tableWidget_cellClicked(rowOf(*tab, ids.at(i)), 2);
            if (pass == 0)
                answerer.pressButton(QDialogButtonBox::Yes);
            answerer.chooseFile(path);
            answerer.pressButton(QDialogButtonBox::Ok);
            // A result fetched refreshes the list, on its reader's thread: the next click comes
            // once the list shows the record's new state.
            if (pass == 0)
                QVERIFY(ListShown::after(*tab, [&tab] { tab->on_pushButtonDownload_clicked(); }));
            else
                tab->on_pushButtonDownload_clicked();
            QCOMPARE(answerer.seenTexts().last(), QString("下载成功！"));
            QCOMPARE(FileTest::content(path), ids.at(i).toLatin1());
        }
    }
    QCOMPARE(RiddleService::methods(*m_server).count("DlShkjResultFile"), 2);
    QVERIFY(ShkjDB::getShkjCachePath(ids.at(0)) != ShkjDB::getShkjCachePath(ids.at(1)));
    for (int i = 0; i < ids.size(); ++i) {
        const QString cache = ShkjDB::getShkjCachePath(ids.at(i));
        QVERIFY2(cache.endsWith("/" + ids.at(i) + "/" + names.at(i)), qPrintable(cache));
        QCOMPARE(FileTest::content(cache), ids.at(i).toLatin1());
        QFile::remove(cache);
    }
}

void tst_FormShkjFinished::destructorLogs()
{
    DebugCapture capture;
    delete new FormShkjFinished;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRiddle.FormShkjFinished Destroyed."), 1);
}

void tst_FormShkjFinished::closeSignOffAndQuitLetGoOfTheReadInHand_data()
{
    HeldRead::addSteps();
}

// A heavy user's read holds the reader's thread for seconds: the user closing the tab, signing
// off or quitting meanwhile waits for none of it, and the read's thread stops on its own.
void tst_FormShkjFinished::closeSignOffAndQuitLetGoOfTheReadInHand()
{
    QFETCH(QString, step);
    store({record("L1", "2")});
    QVERIFY(HeldRead::stepLetsGoOfTheReadInHand(step, openTab()));
}

KOV_WIDGET_TEST_MAIN(tst_FormShkjFinished)
#include "tst_FormShkjFinished.moc"
