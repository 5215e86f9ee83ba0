/*
 * Widget tests for FormBzjcFinished, the tab that lists finished check batches and downloads their
 * results. Each test stores batch rows through KOVDataBase::updateBzjcCheckFinishInfos, builds the
 * tab with tabOver (client id, client name, service host, sign-on) and waits through ListShown
 * until the list is drawn. Downloads then go to a SoapTestServer that answers DlResultFile. Save
 * and message dialogs are answered by a DialogAnswerer, set up before the action that opens them.
 * The checks read the saved files, the monthly result cache under the application's Data folder,
 * the ISDELIVER column and the server's request log. init clears the client's batches and points
 * the export folder at a temporary directory before every test, and cleanupTestCase removes the
 * user's data folder.
 */
#include <numcheck/FormBzjcFinished.h>

#include "NumCheckService.h"
#include "TabTestHelpers.h"

#include <DaysAround.h>
#include <DbTestFixture.h>
#include <FocusBeside.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <HeldRead.h>
#include <ListShown.h>
#include <HostileBodies.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <TimeColumns.h>
#include <WidgetTest.h>

#include <shared/common/TaskTable.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

using TabTest::Row;

namespace {
const QString ClientId = QStringLiteral("tekh");
const QString Library = QStringLiteral("KOVNumCheck");
// Every fake result's content is this prefix followed by text naming the batch (see resultReply),
// so a saved or cached file shows which download it came from.
const QString ResultBytes = QStringLiteral("PK\x03\x04 result of ");

// Builds a resulttj text with one CRLF-joined line per share, "<name>：<count>个(<share>%)" with
// count i*10: shares {25.5, 100} give a first line with count 0 at 25.5% and a second with count
// 10 at 100%. A share beyond the ten names gets an empty name through value().
QString statistics(const QList<double> &shares)
{
    static const QStringList names{"空号", "停机", "关机", "呼入限制", "无法接通", "来电提醒", "实号", "请勿来电", "垃圾号码", "其他"};
    QStringList lines;
    for (int i = 0; i < shares.size(); ++i)
        lines << QStringLiteral("%1：%2个(%3%)").arg(names.value(i)).arg(i * 10).arg(shares.at(i));
    return lines.join(QStringLiteral("\r\n"));
}

// The detail's fifth line names the original file, <id>.txt, which column 3 shows. giftfee "x" is
// not a number, so the tab shows 0.0 and keeps "x" under Qt::UserRole.
Row batch(const QString &batchId, const QString &isDeliver, const QString &isPass,
          const QString &resulttj = QString())
{
    return {{"batchid", batchId},
            {"batchtype", "1"},
            {"detail", "批次：" + batchId + "\r\n2\r\n3\r\n4\r\n原始文件：" + batchId + ".txt"},
            {"resulttj", resulttj},
            {"submittime", "2024-01-01 10:00:00"},
            {"finishtime", "2024-01-01 11:00:00"},
            {"settlefee", "1.25"},
            {"giftfee", "x"},
            {"numcount", "100"},
            {"dlcount", "0"},
            {"finishcount", "90"},
            {"optstatus", "9"},
            {"ispass", isPass},
            {"isdeliver", isDeliver},
            {"delivertime", ""}};
}

QString resultReply(const QString &batchId)
{
    // rtnCode 2 is the code the tab accepts as success (refusedDownloads shows that code 1 is
    // not). fileContent is the base64 of ResultBytes plus the given text, which the saved file
    // must equal byte for byte.
    return QStringLiteral(R"({"rtnCode":2,"rtnMemo":"ok","fileName":"r.zip","fileContent":"%1"})")
        .arg(QString::fromLatin1((ResultBytes + batchId).toUtf8().toBase64()));
}
} // namespace

class tst_FormBzjcFinished : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void newTabShowsThePlaceholderAndClearedStatistics();
    void accountStateChoosesTheLook();
    void filtersReadTheDownloadState_data();
    void filtersReadTheDownloadState();
    void deliveryPictureAndCells_data();
    void deliveryPictureAndCells();
    void timeColumnsSortByTheirText_data();
    void timeColumnsSortByTheirText();
    void fileColumnSortsByTheNameItShows_data();
    void fileColumnSortsByTheNameItShows();
    void statisticsFillTheBars_data();
    void statisticsFillTheBars();
    void redrawKeepsSelectionAndTicks();
    void whenTheCurrentTaskGoesTheHighlightAndEnterAgree();
    void refreshesKeepTheRowsInView();
    void onlyTheUsersFilterFocusesTheTable_data();
    void onlyTheUsersFilterFocusesTheTable();
    void firstSaveDownloadsAndCachesThenCopies();
    void resultSavedWithoutExtensionIsAZip();
    void refusedDownloads_data();
    void refusedDownloads();
    void unwritableSaveChangesNothing();
    void batchDownloadArchivesTheGoodResults();
    void batchDownloadOfUnreleasedBatchesIsRefused();
    void batchIdThatIsNoPlainNameProposesTheFolderAlone();
    void batchEndsWhenTheSignOnChanges();
    void twoProvidersWithOneBatchIdEachGetTheirOwn();
    void resultsWhoseNamesWouldJoinAlikeKeepTheirOwnCache_data();
    void resultsWhoseNamesWouldJoinAlikeKeepTheirOwnCache();
    void closeSignOffAndQuitLetGoOfTheReadInHand_data();
    void closeSignOffAndQuitLetGoOfTheReadInHand();

private:
    std::unique_ptr<FormBzjcFinished> tabOver(const QList<Row> &batches);
    // Answers the next save dialog with path; the proposed path goes to proposal.
    void answerSave(DialogAnswerer &answerer, const QString &path, QString *proposal = nullptr);
    // The view keeps the object name "tableWidget", although it is a QTableView.
    static QTableView *table(FormBzjcFinished &form) { return form.findChild<QTableView *>("tableWidget"); }
    // Looks up the batch id in column 0, where the loops below read it under Qt::UserRole.
    int rowOf(FormBzjcFinished &form, const QString &batchId) { return TabTest::rowOf(table(form), 0, batchId); }
    QString isDeliver(const QString &batchId) const
    {
        // Reads the flag straight from the database, so the check does not depend on what the tab
        // draws.
        return SqlTest::value("SELECT ISDELIVER FROM user.BZJC_CHECK_FINISHED WHERE BATCH_ID = ?", {batchId}).toString();
    }
    // Counts only DlResultFile calls to the default server;
    // twoProvidersWithOneBatchIdEachGetTheirOwn counts the other server's requests separately.
    int calls() const { return NumCheckService::methods(*m_server).count(QStringLiteral("DlResultFile")); }
    QString cacheFolder(const QDate &day) const
    {
        // The cache is split by the month of the download, yyyyMM. Tests try each day DaysAround
        // recorded, so a month boundary during a run still finds the right folder.
        return QCoreApplication::applicationDirPath() + "/../Data/" + m_userCode + "/cache/bzjc/download/"
               + day.toString("yyyyMM");
    }

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    QTemporaryDir m_files;
    QString m_userCode;
};

void tst_FormBzjcFinished::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // The process id keeps each run's user, and so its Data folder, apart from other runs;
    // cleanupTestCase removes that folder.
    m_userCode = QStringLiteral("fin%1").arg(QCoreApplication::applicationPid());
}

void tst_FormBzjcFinished::init()
{
    // A fresh server for each test, so request logs and queued answers never carry over between
    // tests.
    m_server = std::make_unique<SoapTestServer>();
    NumCheckService::pointAt(*m_server);
    // An empty keep-list removes every finished batch of this client and user; 0 means the delete
    // succeeded.
    QCOMPARE(KOVDataBase::deleteBzjcFinishExceptSrvIDs(ClientId, m_userCode, {}), 0);
    // The save dialog proposes this export folder, which is where proposals such as
    // "<folder>/N_B7" come from.
    QVERIFY(KOVDataBase::updateExportDir(m_files.path()));
}

void tst_FormBzjcFinished::cleanupTestCase()
{
    QDir(QCoreApplication::applicationDirPath() + "/../Data/" + m_userCode).removeRecursively();
}

std::unique_ptr<FormBzjcFinished> tst_FormBzjcFinished::tabOver(const QList<Row> &batches)
{
    // A failed store stops the test at the setup, not at a confusing check later.
    if (KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap(batches), m_userCode, ClientId) != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    auto form = std::make_unique<FormBzjcFinished>();
    form->setClientID(ClientId);
    // The client name "N" starts every proposed file name, as in N_B7.
    form->setClientName(QStringLiteral("N"));
    form->setHost(NumCheckService::host(), NumCheckService::port());
    form->setAccountInfo(TabTest::signedOn(m_userCode));
    // A tab that never shows its list fails here.
    if (!ListShown::refreshed(*form))
        QTest::qFail("the tab did not show its list", __FILE__, __LINE__);
    return form;
}

void tst_FormBzjcFinished::answerSave(DialogAnswerer &answerer, const QString &path, QString *proposal)
{
    // The handler runs when the next dialog opens. It checks the dialog is the save-as dialog,
    // records the proposal as folder plus proposed name, and then types path over it.
    answerer.handle([path, proposal](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("另存为"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (proposal)
            *proposal = dialog->directory().absolutePath() + QLatin1Char('/') + name->text();
        name->setText(path);
        // done() takes the typed name as it is, without the dialog's own checks.
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
}

void tst_FormBzjcFinished::newTabShowsThePlaceholderAndClearedStatistics()
{
    FormBzjcFinished form;
    QTableView *t = table(form);
    // The placeholder is eight disabled rows with its text at row 4, column 6. Column 2 is hidden
    // at width 0, and every statistics bar starts at width 0.
    QCOMPARE(t->model()->rowCount(), 8);
    QVERIFY(!t->isEnabled());
    QCOMPARE(TabTest::cellText(t, 4, 6), QStringLiteral("暂无信息"));
    QCOMPARE(t->model()->columnCount(), 11);
    QCOMPARE(t->columnWidth(2), 0);
    QCOMPARE(form.findChild<QLabel *>("labelHrxz")->text(), QStringLiteral("呼入限制"));
    QCOMPARE(form.findChild<QLabel *>("labelBarHrxz")->width(), 0);
    QCOMPARE(form.findChild<QWidget *>("widgetExactCheck")->property("class").toString(), QStringLiteral("lowframe2"));
    // "全选" on the placeholder changes nothing.
    form.findChild<QCheckBox *>("checkBoxAll")->click();
    QVERIFY(!t->model()->index(4, 0).data(Qt::CheckStateRole).isValid());
}

void tst_FormBzjcFinished::accountStateChoosesTheLook()
{
    FormBzjcFinished form;
    form.setAccountInfo(TabTest::signedOn("u"));
    QTableView *t = table(form);
    // A full sign-on shows the loading text and an animated label while the list is read.
    QCOMPARE(TabTest::cellText(t, 4, 6), QStringLiteral("正在读取..."));
    QVERIFY(TabTest::labelAt(t, 4, 5)->movie());
    // ssohash and usercode alone cannot reach the service: the filter click and the download each
    // show the unavailable message, and the list falls back to the placeholder.
    form.setAccountInfo({{"ssohash", "s"}, {"usercode", "u"}});
    DialogAnswerer answerer;
    form.findChild<QRadioButton *>("radioButtonUndown")->click();
    form.findChild<QPushButton *>("pushButtonDownload")->click();
    QCOMPARE(answerer.seenTexts(), QStringList({"此项服务暂时无法连接，请稍候重试！", "此项服务暂时无法连接，请稍候重试！"}));
    QCOMPARE(TabTest::cellText(t, 4, 6), QStringLiteral("暂无信息"));
}

void tst_FormBzjcFinished::filtersReadTheDownloadState_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("listed");
    // isdeliver 0 means not downloaded and 1 downloaded; 2 shows only under "all".
    QTest::newRow("all") << "radioButtonAll" << QStringList{"B0", "B1", "B2"};
    QTest::newRow("not downloaded") << "radioButtonUndown" << QStringList{"B0"};
    QTest::newRow("downloaded") << "radioButtonDown" << QStringList{"B1"};
}

void tst_FormBzjcFinished::filtersReadTheDownloadState()
{
    QFETCH(QString, button);
    QFETCH(QStringList, listed);
    auto form = tabOver({batch("B0", "0", "1"), batch("B1", "1", "1"), batch("B2", "2", "1")});
    // ListShown::after runs the click and waits for the list it causes.
    QVERIFY(ListShown::after(*form, [&] { form->findChild<QRadioButton *>(button)->click(); }));
    QStringList shown;
    for (int row = 0; row < table(*form)->model()->rowCount(); ++row)
        shown << table(*form)->model()->index(row, 0).data(Qt::UserRole).toString();
    shown.sort();
    QCOMPARE(shown, listed);
    // A sync redraw keeps the filter.
    QVERIFY(ListShown::refreshed(*form));
    QCOMPARE(table(*form)->model()->rowCount(), listed.size());
}

void tst_FormBzjcFinished::deliveryPictureAndCells_data()
{
    QTest::addColumn<QString>("isDeliver");
    QTest::addColumn<QString>("isPass");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("tip");
    QTest::newRow("downloaded") << "1" << "1" << ":/task_ok.png" << "已下载";
    QTest::newRow("not released") << "0" << "0" << ":/task_nopass.png" << "未放行";
    QTest::newRow("to download") << "0" << "1" << ":/todown.png" << "未下载";
    // An unknown delivery state shows neither picture nor tip.
    QTest::newRow("other") << "2" << "1" << "" << "";
}

void tst_FormBzjcFinished::deliveryPictureAndCells()
{
    QFETCH(QString, isDeliver);
    QFETCH(QString, isPass);
    QFETCH(QString, picture);
    QFETCH(QString, tip);
    auto form = tabOver({batch("B1", isDeliver, isPass)});
    QTableView *t = table(*form);
    QLabel *label = TabTest::labelAt(t, 0, 1);
    QCOMPARE(label->toolTip(), tip);
    if (picture.isEmpty())
        QVERIFY(TabTest::showsNoPicture(label));
    else
        QVERIFY(TabTest::showsPicture(label, picture));
    // The file column shows only the name from the detail's 原始文件 line; the tooltip holds the whole
    // detail.
    QCOMPARE(TabTest::cellText(t, 0, 3), QStringLiteral("B1.txt"));
    QVERIFY(t->model()->index(0, 3).data(Qt::ToolTipRole).toString().startsWith("批次：B1\r\n"));
    QCOMPARE(t->model()->index(0, 7).data(Qt::DisplayRole), QVariant(90));
    QCOMPARE(t->model()->index(0, 8).data(Qt::DisplayRole), QVariant(1.25));
    // giftfee "x" shows 0.0, with the raw text kept under Qt::UserRole.
    QCOMPARE(t->model()->index(0, 9).data(Qt::DisplayRole), QVariant(0.0));
    QCOMPARE(t->model()->index(0, 9).data(Qt::UserRole).toString(), QStringLiteral("x"));
    // Held as numbers, not as equal-looking texts, so the columns sort by value.
    QCOMPARE(t->model()->index(0, 7).data(Qt::DisplayRole).userType(), int(QMetaType::Int));
    QCOMPARE(t->model()->index(0, 8).data(Qt::DisplayRole).userType(), int(QMetaType::Double));
    // Hidden column 2 keeps ispass under Qt::UserRole.
    QCOMPARE(t->model()->index(0, 2).data(Qt::UserRole).toString(), isPass);
    // Column 10 holds the row's own download button.
    QVERIFY(qobject_cast<QPushButton *>(t->indexWidget(t->model()->index(0, 10))));
}

void tst_FormBzjcFinished::timeColumnsSortByTheirText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::newRow("提交时间 ascending") << "submittime" << 5 << false;
    QTest::newRow("提交时间 descending") << "submittime" << 5 << true;
    QTest::newRow("完成时间 ascending") << "finishtime" << 6 << false;
    QTest::newRow("完成时间 descending") << "finishtime" << 6 << true;
}

// A click on a time's header sorts the batches by the time's text: the services' times in time
// order, whatever else a time holds as text.
void tst_FormBzjcFinished::timeColumnsSortByTheirText()
{
    QFETCH(QString, key);
    QFETCH(int, column);
    QFETCH(bool, descending);
    // TimeColumns supplies the time texts and their expected order; each batch gets one of them in
    // the column under test.
    const QStringList times = TimeColumns::times();
    QList<Row> batches;
    for (int i = 0; i < times.size(); ++i) {
        Row timed = batch(QStringLiteral("B%1").arg(i), "0", "1");
        timed[key] = times.at(i);
        batches << timed;
    }
    auto form = tabOver(batches);
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    // Sorting through the view does what a header click does.
    table(*form)->sortByColumn(column, order);
    QCOMPARE(TimeColumns::shown(table(*form), column), TimeColumns::sorted(order));
}

void tst_FormBzjcFinished::fileColumnSortsByTheNameItShows_data()
{
    QTest::addColumn<bool>("descending");
    QTest::newRow("ascending") << false;
    QTest::newRow("descending") << true;
}

// "原始文件" shows the file name of a batch's detail, not the detail: a click on its header sorts
// the batches by that name, equal names in the order they are listed.
void tst_FormBzjcFinished::fileColumnSortsByTheNameItShows()
{
    QFETCH(bool, descending);
    // B1 and B3 share "a.txt", so how the sort treats equal keys becomes visible.
    const QStringList names{"c.txt", "a.txt", "b.txt", "a.txt"};
    QList<Row> batches;
    for (int i = 0; i < names.size(); ++i) {
        Row named = batch(QStringLiteral("B%1").arg(i), "0", "1");
        named["detail"] = QStringLiteral("批次：B%1\r\n2\r\n3\r\n4\r\n原始文件：%2").arg(i).arg(names.at(i));
        batches << named;
    }
    auto form = tabOver(batches);
    QTableView *t = table(*form);
    QStringList listed;
    // The listed order before sorting, against which the two equal names are compared.
    for (int row = 0; row < t->model()->rowCount(); ++row)
        listed << t->model()->index(row, 0).data(Qt::UserRole).toString();
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    t->sortByColumn(3, order);
    QStringList shown;
    QStringList ids;
    for (int row = 0; row < t->model()->rowCount(); ++row) {
        shown << t->model()->index(row, 3).data().toString();
        ids << t->model()->index(row, 0).data(Qt::UserRole).toString();
    }
    // std::sort on the plain names gives the expected column, reversed for descending.
    QStringList sortedNames = names;
    std::sort(sortedNames.begin(), sortedNames.end());
    if (descending)
        std::reverse(sortedNames.begin(), sortedNames.end());
    QCOMPARE(shown, sortedNames);
    // B1 and B3 share a name: they keep the order they are listed in, both ways.
    QCOMPARE(ids.indexOf("B1") < ids.indexOf("B3"), listed.indexOf("B1") < listed.indexOf("B3"));
}

void tst_FormBzjcFinished::statisticsFillTheBars_data()
{
    QTest::addColumn<QString>("resulttj");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    // The expected bar width is share × 6.5, cut to a whole number and capped at 650: 25.5 gives
    // 165.75, so 165; 40 gives 260; 10 gives 65; 0.1 gives 0.65, so 0; and 150 gives 650, the full
    // strip.
    const QList<double> shares{25.5, 100, 0.1, 40, 10, 0, 0, 0, 0, 150};
    const QString full = statistics(shares);
    const QStringList lines = full.split("\r\n");
    QTest::newRow("25.5") << full << "labelBarKong" << 165 << "labelKong" << lines.at(0);
    QTest::newRow("100") << full << "labelBarTing" << 650 << "labelTing" << lines.at(1);
    QTest::newRow("0.1") << full << "labelBarGuan" << 0 << "labelGuan" << lines.at(2);
    QTest::newRow("line 3") << full << "labelBarHrxz" << 260 << "labelHrxz" << lines.at(3);
    QTest::newRow("line 4") << full << "labelBarWfjt" << 65 << "labelWfjt" << lines.at(4);
    QTest::newRow("over 100 stays in the strip") << full << "labelBarOther" << 650 << "labelOther" << lines.at(9);
    // A trailing CRLF makes eleven lines, and the whole panel is cleared: the bar is 0 and the
    // label goes back to its plain name.
    QTest::newRow("eleven parts") << full + "\r\n" << "labelBarHrxz" << 0 << "labelHrxz" << "呼入限制";
    QStringList odd = lines;
    // A parenthesis before the text, or two groups of them, is not read as a share: the bar stays
    // empty and the label shows the line as given.
    odd[3] = "(40%)呼入限制";
    odd[4] = "无法接通 (1) (2)";
    QTest::newRow("leading parenthesis") << odd.join("\r\n") << "labelBarHrxz" << 0 << "labelHrxz" << odd.at(3);
    QTest::newRow("two parentheses") << odd.join("\r\n") << "labelBarWfjt" << 0 << "labelWfjt" << odd.at(4);
    // Read in one pass: trying each opening parenthesis against the rest of the line would run
    // past the test's time limit.
    QStringList open = lines;
    // ManyParentheses gives a line sized 1000000; its bar must stay empty and its label must show
    // the line itself.
    open[5] = QString::fromLatin1(HostileBodies::text(HostileBodies::ManyParentheses, 1000000));
    QTest::newRow("many opening parentheses") << open.join("\r\n") << "labelBarLdtx" << 0 << "labelLdtx"
                                              << open.at(5);
}

void tst_FormBzjcFinished::statisticsFillTheBars()
{
    QFETCH(QString, resulttj);
    QFETCH(QString, bar);
    QFETCH(int, width);
    QFETCH(QString, label);
    QFETCH(QString, text);
    // A batch with full statistics is selected first, so a clear is visible.
    auto form = tabOver({batch("B1", "1", "1", resulttj), batch("B2", "1", "1", statistics({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))});
    QTableView *t = table(*form);
    // Clicking B2 first shows its full bars, so any width B2 leaves behind would fail the checks
    // on B1.
    form->on_tableWidget_cellClicked(rowOf(*form, "B2"), 3);
    form->on_tableWidget_cellClicked(rowOf(*form, "B1"), 3);
    // Minimum and maximum widths are both set, which fixes the bar at exactly the share's width.
    QCOMPARE(form->findChild<QLabel *>(bar)->minimumWidth(), width);
    QCOMPARE(form->findChild<QLabel *>(bar)->maximumWidth(), width);
    QCOMPARE(form->findChild<QLabel *>(label)->text(), text);
    Q_UNUSED(t)
}

void tst_FormBzjcFinished::redrawKeepsSelectionAndTicks()
{
    // B2's fourth share is 40, so its 呼入限制 bar is 260 wide whenever B2 is shown.
    const QString stats = statistics({10, 20, 30, 40, 0, 0, 0, 0, 0, 0});
    auto form = tabOver({batch("B1", "0", "1"), batch("B2", "0", "1", stats), batch("B3", "0", "1")});
    QTableView *t = table(*form);
    // Without an earlier selection: row 0 is selected and shows its statistics; ticks return too.
    t->clearSelection();
    // The tick goes through the model's Qt::CheckStateRole, as a click on the check box would.
    t->model()->setData(t->model()->index(rowOf(*form, "B3"), 0), Qt::Checked, Qt::CheckStateRole);
    QVERIFY(ListShown::refreshed(*form));
    QCOMPARE(t->selectionModel()->selectedRows().value(0).row(), 0);
    QCOMPARE(Qt::CheckState(t->model()->index(rowOf(*form, "B3"), 0).data(Qt::CheckStateRole).toInt()), Qt::Checked);

    t->selectRow(rowOf(*form, "B2"));
    // The click handler is called directly so that the statistics panel shows B2.
    form->on_tableWidget_cellClicked(rowOf(*form, "B2"), 0);
    // The store gains B0 and keeps the rest, so the list grows to four rows.
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({batch("B0", "0", "1")}), m_userCode, ClientId), 0);
    QVERIFY(ListShown::refreshed(*form));
    QCOMPARE(t->model()->rowCount(), 4);
    QCOMPARE(t->selectionModel()->selectedRows().value(0).row(), rowOf(*form, "B2"));
    QCOMPARE(Qt::CheckState(t->model()->index(rowOf(*form, "B3"), 0).data(Qt::CheckStateRole).toInt()), Qt::Checked);
    QCOMPARE(Qt::CheckState(t->model()->index(rowOf(*form, "B0"), 0).data(Qt::CheckStateRole).toInt()), Qt::Unchecked);
    QCOMPARE(form->findChild<QLabel *>("labelBarHrxz")->minimumWidth(), 260);
    form->resize(816, 571);
    Screenshot::save(form.get(), Library);

    // The selected batch is gone: the row made current in its place is selected, and the panel
    // shows its batch, which has no statistics.
    QCOMPARE(KOVDataBase::deleteBzjcFinishExceptSrvIDs(ClientId, m_userCode, {"B0", "B1", "B3"}), 0);
    QVERIFY(ListShown::refreshed(*form));
    QVERIFY(t->currentIndex().isValid());
    // Exactly one row is selected, and it is the current one.
    QCOMPARE(t->selectionModel()->selectedRows(), QModelIndexList{t->model()->index(t->currentIndex().row(), 0)});
    // The batch now shown has no statistics, so the bar is cleared to 0.
    QCOMPARE(form->findChild<QLabel *>("labelBarHrxz")->minimumWidth(), 0);
}

// The user chose B2 by a click and reads on in the table; B2 leaves the list, and the next
// pass brings the same list again. The row highlighted, the batch 检测结果 shows and the one
// Enter downloads stay one.
void tst_FormBzjcFinished::whenTheCurrentTaskGoesTheHighlightAndEnterAgree()
{
    QList<Row> batches;
    for (int i = 1; i <= 4; ++i)
        batches << batch(QStringLiteral("B%1").arg(i), "0", "1", statistics({double(10 * i), 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    auto form = tabOver(batches);
    FocusBeside page(form.get());
    QVERIFY(page.show());
    QTableView *t = table(*form);
    // A real click puts the focus, the current row and the selection on B2.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(rowOf(*form, "B2"), 3)).center());
    QCOMPARE(QApplication::focusWidget(), t);
    QCOMPARE(t->currentIndex().row(), rowOf(*form, "B2"));

    // Keeps B1, B3 and B4, so B2 leaves the list; the second pass brings the same list again.
    QCOMPARE(KOVDataBase::deleteBzjcFinishExceptSrvIDs(ClientId, m_userCode, {"B1", "B3", "B4"}), 0);
    for (int pass = 1; pass <= 2; ++pass) {
        QVERIFY(ListShown::refreshed(*form));
        // The keyboard's place comes back once the event loop runs.
        QCoreApplication::processEvents();
        const QString context = QStringLiteral("pass %1").arg(pass);
        const int current = t->currentIndex().row();
        const QString batchId = t->model()->index(current, 0).data(Qt::UserRole).toString();
        QVERIFY2(current >= 0 && batchId != QLatin1String("B2"), qPrintable(context));
        QVERIFY2(t->selectionModel()->selectedRows() == QModelIndexList{t->model()->index(current, 0)}, qPrintable(context));
        // Ties the statistics shown to the current row: with B3 current, the label must end in
        // "(30%)".
        const QString share = QStringLiteral("(%1%)").arg(batchId.mid(1).toInt() * 10);
        QVERIFY2(form->findChild<QLabel *>("labelKong")->text().endsWith(share),
                 qPrintable(context + ": " + form->findChild<QLabel *>("labelKong")->text()));
        QCOMPARE(QApplication::focusWidget(), t);

        DialogAnswerer answerer;
        QString proposal;
        // The save dialog is rejected after its proposed name is recorded, so pressing Enter
        // downloads nothing.
        answerer.handle([&proposal](QWidget *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            proposal = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            files->reject();
        });
        QTest::keyClick(t, Qt::Key_Return);
        // The proposal is the client name, an underscore and the current batch, which shows that
        // Enter acts on the highlighted row.
        QVERIFY2(proposal == "N_" + batchId, qPrintable(context + ": " + proposal));
    }

    // No row highlighted (the user took the highlight off) while the keyboard is on the last row:
    // a pass of the same list highlights that row, not the first.
    QTest::keyClick(t, Qt::Key_End, Qt::ControlModifier);
    const int last = t->currentIndex().row();
    QVERIFY(last > 0);
    t->selectionModel()->clearSelection();
    QVERIFY(ListShown::refreshed(*form));
    QCoreApplication::processEvents();
    QCOMPARE(t->currentIndex().row(), last);
    QCOMPARE(t->selectionModel()->selectedRows(), QModelIndexList{t->model()->index(last, 0)});
}

// The user chose B002 and scrolled away from it to read others. A refresh every few seconds
// leaves the table where the user reads, batches coming in or not, and B002 chosen.
void tst_FormBzjcFinished::refreshesKeepTheRowsInView()
{
    QList<Row> batches;
    for (int i = 0; i < 300; ++i)
        batches << batch(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), "0", "1");
    auto form = tabOver(batches);
    form->resize(816, 571);
    form->show();
    QTableView *t = table(*form);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    t->setFocus();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(rowOf(*form, "B002"), 3)).center());
    KOV_TRY_VERIFY(t->hasFocus());
    t->verticalScrollBar()->setValue(150);
    const int top = t->rowAt(0);
    // The top row is remembered by its batch id, because its row number moves when batches come
    // in.
    const QString topId = t->model()->index(top, 0).data(Qt::UserRole).toString();

    for (int refresh = 1; refresh <= 3; ++refresh) {
        // Refresh 2 adds nothing, which covers a pass that brings the same list.
        if (refresh != 2) {
            QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({batch(QStringLiteral("C%1").arg(refresh), "0", "1")}),
                                                             m_userCode, ClientId), 0);
        }
        QVERIFY(ListShown::refreshed(*form));
        // The keyboard's place comes back once the event loop runs.
        QCoreApplication::processEvents();
        const QString context = QStringLiteral("refresh %1").arg(refresh);
        QVERIFY2(t->model()->index(t->rowAt(0), 0).data(Qt::UserRole).toString() == topId, qPrintable(context));
        const QModelIndexList selected = t->selectionModel()->selectedRows();
        QVERIFY2(selected.size() == 1 && selected.first().row() == rowOf(*form, "B002"), qPrintable(context));
        QVERIFY2(t->currentIndex().row() == rowOf(*form, "B002"), qPrintable(context));
    }
}

void tst_FormBzjcFinished::onlyTheUsersFilterFocusesTheTable_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("byUser");
    // The user goes on to the field beside while the list the filter asked for is read.
    QTest::addColumn<bool>("movedOn");
    // A sync must leave the focus wherever it was; only the user's own filter click may move it to
    // the table.
    QTest::newRow("a sync, the table had it") << int(FocusBeside::InTable) << false << false;
    QTest::newRow("a sync, a field beside had it") << int(FocusBeside::Beside) << false << false;
    QTest::newRow("a sync, the tab hidden") << int(FocusBeside::BesideHidden) << false << false;
    QTest::newRow("the user's filter") << int(FocusBeside::Beside) << true << false;
    QTest::newRow("the user's filter, the field beside while it is read") << int(FocusBeside::InTable) << true << true;
}

// A changed list comes with every sync pass, and with the filter the user clicks: only the
// user's list moves the focus, to the table.
void tst_FormBzjcFinished::onlyTheUsersFilterFocusesTheTable()
{
    QFETCH(int, place);
    QFETCH(bool, byUser);
    QFETCH(bool, movedOn);
    const auto at = FocusBeside::Place(place);
    auto form = tabOver({batch("B1", "0", "1"), batch("B2", "0", "1"), batch("B3", "0", "1")});
    FocusBeside page(form.get());
    QVERIFY(page.show());
    QTableView *t = table(*form);
    t->setCurrentIndex(t->model()->index(rowOf(*form, "B2"), 3));
    QVERIFY(page.put(at, t));
    // A click on "all" makes the tab read the list again, and ListShown::after waits for that
    // read.
    auto *all = form->findChild<QRadioButton *>("radioButtonAll");

    for (int refresh = 1; refresh <= 3; ++refresh) {
        QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({batch(QStringLiteral("C%1").arg(refresh), "0", "1")}),
                                                         m_userCode, ClientId), 0);
        if (movedOn) {
            // The list's read waits for the database while the user goes on.
            QVERIFY(page.put(at, t));
            QVERIFY(ListShown::after(*form, [&] {
                // runExclusive holds the database while both clicks happen, so the list read for
                // the filter cannot finish before the user has clicked the field beside.
                KOVDataBase::runExclusive([&] {
                    QTest::mouseClick(all, Qt::LeftButton);
                    QTest::mouseClick(page.other, Qt::LeftButton);
                    return true;
                });
            }));
        } else if (byUser) {
            QVERIFY(ListShown::after(*form, [all] { QTest::mouseClick(all, Qt::LeftButton); }));
        } else {
            QVERIFY(ListShown::refreshed(*form));
        }
        QCoreApplication::processEvents();
        const QString context = QStringLiteral("refresh %1").arg(refresh);
        // Once the user has moved on, the focus belongs to the field beside, even though the user
        // asked for the list.
        QWidget *expected = movedOn ? page.other : page.expected(at, byUser, t);
        QVERIFY2(QApplication::focusWidget() == expected, qPrintable(context));
        // The current row only matters while the focus stays in the table.
        if (at == FocusBeside::InTable && !movedOn)
            QVERIFY2(t->currentIndex().row() == rowOf(*form, "B2"), qPrintable(context));
    }
}

void tst_FormBzjcFinished::firstSaveDownloadsAndCachesThenCopies()
{
    // Every DlResultFile call to this server gets this answer.
    m_server->answerReturn("DlResultFile", resultReply("B7"));
    auto form = tabOver({batch("B7", "0", "1")});
    const QString path = m_files.filePath("saved.zip");
    DialogAnswerer answerer;
    QString proposal;
    answerSave(answerer, path, &proposal);
    answerer.pressButton(QDialogButtonBox::Ok);
    // DaysAround records the days around the download, because the cache folder's month depends on
    // when the download happens.
    DaysAround days;
    // A double-click on column 5 starts the single download of row 0.
    form->on_tableWidget_cellDoubleClicked(0, 5);
    days.close();
    // The proposal is the export folder plus the client name and batch id.
    QCOMPARE(proposal, m_files.path() + "/N_B7");
    // Dialog 0 is the save dialog and dialog 1 the message.
    QCOMPARE(answerer.seenTitles().value(1), QStringLiteral("结果"));
    QCOMPARE(answerer.seenTexts().value(1), QStringLiteral("单子下载成功"));
    QCOMPARE(calls(), 1);
    const auto arguments = NumCheckService::arguments(m_server->requests().at(0));
    QCOMPARE(arguments.value("batchid"), QStringLiteral("B7"));
    // The request carries the signed-on user's hash; batchEndsWhenTheSignOnChanges gives another
    // user hash-2 to tell them apart.
    QCOMPARE(arguments.value("userHash"), QStringLiteral("hash-1"));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), (ResultBytes + "B7").toUtf8());
    saved.close();
    QString cached;
    // The cache copy sits at <month folder>/<client>/<batch>/<saved name>, and one of the recorded
    // days must hold it.
    QVERIFY(days.anyDay([&](const QDate &day) {
        cached = cacheFolder(day) + "/" + ClientId + "/B7/saved.zip";
        return QFile::exists(cached);
    }));
    QCOMPARE(QFileInfo(KOVDataBase::getBzjcCachePath(ClientId, "B7")).canonicalFilePath(), QFileInfo(cached).canonicalFilePath());
    // A successful save marks the batch downloaded and leaves the export folder as it was.
    QCOMPARE(isDeliver("B7"), QStringLiteral("1"));
    QCOMPARE(KOVDataBase::getExportDir(), m_files.path());

    // The second save copies the cache over the existing file, by the row's button.
    QVERIFY(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
    saved.write("older");
    saved.close();
    answerSave(answerer, path);
    answerer.pressButton(QDialogButtonBox::Ok);
    // The row's button copies from the cache: the call count stays 1, and the message is dialog 3,
    // after save dialog 2.
    qobject_cast<QPushButton *>(table(*form)->indexWidget(table(*form)->model()->index(0, 10)))->click();
    QCOMPARE(calls(), 1);
    QCOMPARE(answerer.seenTitles().value(3), QStringLiteral("提示"));
    QCOMPARE(answerer.seenTexts().value(3), QStringLiteral("下载成功！"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), (ResultBytes + "B7").toUtf8());
}

// "r" typed in the save dialog: the result is written as "r.zip"; saved so again over that file,
// the dialog first asks whether to replace "r.zip".
void tst_FormBzjcFinished::resultSavedWithoutExtensionIsAZip()
{
    m_server->answerReturn("DlResultFile", resultReply("B7"));
    auto form = tabOver({batch("B7", "0", "1")});
    const QString typed = m_files.filePath("r");
    // Saved once the answer has returned: the answerer takes the question that may come then.
    const auto typeAndSave = [typed](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        // accept is queued so the handler returns first; the dialog closes on the next turn of the
        // event loop, where the answerer can take the message that follows.
        QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); });
    };
    DialogAnswerer answerer;
    answerer.handle(typeAndSave);
    answerer.pressButton(QDialogButtonBox::Ok);
    form->on_tableWidget_cellDoubleClicked(0, 5);
    QCOMPARE(answerer.seenTexts().value(1), QStringLiteral("单子下载成功"));
    // The tab adds ".zip" to a name with no extension, so only r.zip exists.
    QVERIFY(!QFile::exists(typed));
    QFile saved(typed + ".zip");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), (ResultBytes + "B7").toUtf8());
    saved.close();

    answerer.handle(typeAndSave);
    // The second save answers Yes to the question about replacing the file, then OK to the
    // message.
    answerer.pressButton(QDialogButtonBox::Yes);
    answerer.pressButton(QDialogButtonBox::Ok);
    form->on_tableWidget_cellDoubleClicked(0, 5);
    // Five dialogs in all: save, message, save, replace question, message; the question, dialog 3,
    // names r.zip.
    QCOMPARE(answerer.answered(), 5);
    QVERIFY2(answerer.seenTexts().value(3).contains("r.zip"), qPrintable(answerer.seenTexts().value(3)));
    QCOMPARE(answerer.seenTexts().value(4), QStringLiteral("下载成功！"));
}

void tst_FormBzjcFinished::refusedDownloads_data()
{
    QTest::addColumn<QString>("isPass");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("serviceCalls");
    // An unreleased batch is refused before any dialog or service call.
    QTest::newRow("not released") << "0" << QString() << "单子还未放行！" << 0;
    // rtnCode 1 is not success, so its memo is shown as the message.
    QTest::newRow("code 1 is no success") << "1" << R"({"rtnCode":1,"rtnMemo":"结果尚未生成"})" << "结果尚未生成" << 1;
}

void tst_FormBzjcFinished::refusedDownloads()
{
    QFETCH(QString, isPass);
    QFETCH(QString, reply);
    QFETCH(QString, text);
    QFETCH(int, serviceCalls);
    if (!reply.isEmpty())
        m_server->answerReturn("DlResultFile", reply);
    auto form = tabOver({batch("B8", "0", isPass)});
    const QString path = m_files.filePath("refused.zip");
    DialogAnswerer answerer;
    // Only the case that reaches the service gets as far as a save dialog.
    if (serviceCalls)
        answerSave(answerer, path);
    answerer.pressButton(QDialogButtonBox::Ok);
    form->on_tableWidget_cellDoubleClicked(0, 0);
    QCOMPARE(answerer.seenTexts().constLast(), text);
    QCOMPARE(answerer.seenTitles().constLast(), QStringLiteral("结果"));
    QCOMPARE(calls(), serviceCalls);
    // In both cases nothing is written and the batch stays not downloaded.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(isDeliver("B8"), QStringLiteral("0"));
}

void tst_FormBzjcFinished::unwritableSaveChangesNothing()
{
    m_server->answerReturn("DlResultFile", resultReply("B9"));
    auto form = tabOver({batch("B9", "0", "1")});
    // A regular file used as a folder makes the chosen save path unwritable.
    QFile blocker(m_files.filePath("afile"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DialogAnswerer answerer;
    answerSave(answerer, blocker.fileName() + "/result.zip");
    answerer.pressButton(QDialogButtonBox::Ok);
    form->on_tableWidget_cellDoubleClicked(0, 0);
    // The download call still happens; only the save fails.
    QCOMPARE(calls(), 1);
    QCOMPARE(answerer.seenTexts().constLast(), QStringLiteral("文件保存失败！"));
    QCOMPARE(isDeliver("B9"), QStringLiteral("0"));
    // No cache path is recorded for a failed save.
    QCOMPARE(KOVDataBase::getBzjcCachePath(ClientId, "B9"), QString());
}

void tst_FormBzjcFinished::batchDownloadArchivesTheGoodResults()
{
    // Answers are chosen by the batchid argument, and batch 13 gets a refusal.
    m_server->answerReturn("DlResultFile", "batchid", "11", resultReply("11"));
    m_server->answerReturn("DlResultFile", "batchid", "12", resultReply("12"));
    m_server->answerReturn("DlResultFile", "batchid", "13", R"({"rtnCode":-1,"rtnMemo":"no"})");
    // Stored newest first, so batch 11 shows at the top.
    auto form = tabOver({batch("13", "0", "1"), batch("12", "0", "1"), batch("11", "0", "1")});
    form->findChild<QCheckBox *>("checkBoxAll")->click();
    const QString path = m_files.filePath("all.zip");
    DialogAnswerer answerer;
    QString proposal;
    answerSave(answerer, path, &proposal);
    answerer.pressButton(QDialogButtonBox::Ok);
    form->findChild<QPushButton *>("pushButtonDownload")->click();
    // A multiple download proposes the client name, the count of ticked batches, then the ids
    // joined by "_".
    QCOMPARE(proposal, m_files.path() + "/N_3_11_12_13");
    // 3 chosen and 2 saved: the refusal of 13 does not stop the others.
    QCOMPARE(answerer.seenTexts().constLast(), QStringLiteral("您选择3个文件，2个文件下载成功！"));
    QCOMPARE(calls(), 3);
    QProcess unzip;
    // unzip -Z1 lists the archive's entry names one per line; each good result is one entry named
    // <id>.zip.
    unzip.start("unzip", {"-Z1", path});
    QVERIFY(TestBound::waitForProcess(unzip, QStringLiteral("unzip")));
    QStringList names = QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    names.sort();
    QCOMPARE(names, QStringList({"11.zip", "12.zip"}));
    // The button is usable again once the multiple download is over.
    QVERIFY(form->findChild<QPushButton *>("pushButtonDownload")->isEnabled());

    // Two ticked batches propose "<name>_2_<id>_<id>".
    table(*form)->model()->setData(table(*form)->model()->index(rowOf(*form, "13"), 0), Qt::Unchecked, Qt::CheckStateRole);
    // The next dialog is rejected; its title shows it was the save dialog.
    answerer.reject();
    form->findChild<QPushButton *>("pushButtonDownload")->click();
    QCOMPARE(answerer.seenTitles().constLast(), QStringLiteral("另存为"));
    answerSave(answerer, path, &proposal);
    answerer.pressButton(QDialogButtonBox::Ok);
    form->findChild<QPushButton *>("pushButtonDownload")->click();
    QCOMPARE(proposal, m_files.path() + "/N_2_11_12");
}

void tst_FormBzjcFinished::batchDownloadOfUnreleasedBatchesIsRefused()
{
    auto form = tabOver({batch("21", "0", "1"), batch("22", "0", "0"), batch("23", "0", "1")});
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    form->findChild<QPushButton *>("pushButtonDownload")->click();
    // With nothing ticked, the user is asked to choose data.
    QCOMPARE(answerer.seenTexts().constLast(), QStringLiteral("请选择要下载的数据！"));
    form->findChild<QCheckBox *>("checkBoxAll")->click();
    answerer.pressButton(QDialogButtonBox::Ok);
    form->findChild<QPushButton *>("pushButtonDownload")->click();
    // Batch 22 has ispass 0, so the whole download is refused with a message naming it, and no
    // batch is fetched.
    QCOMPARE(answerer.seenTexts().constLast(),
             QStringLiteral("您选择的单子22 现在还没有放行，暂时无法下载，请稍候再试!"));
    QCOMPARE(calls(), 0);
}


void tst_FormBzjcFinished::batchIdThatIsNoPlainNameProposesTheFolderAlone()
{
    // The id holds slashes and "..", so it is not a plain file name.
    auto form = tabOver({batch("x/../../../.config/autostart/x.desktop", "0", "1")});
    DialogAnswerer answerer;
    QString proposal;
    answerer.handle([&proposal](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        proposal = dialog->directory().absolutePath() + "|" + dialog->findChild<QLineEdit *>("fileNameEdit")->text();
        dialog->reject();
    });
    form->on_tableWidget_cellDoubleClicked(0, 0);
    // The dialog opens on the export folder with an empty name, so no part of the id is proposed.
    QCOMPARE(proposal, m_files.path() + "|");
    QCOMPARE(calls(), 0);
}

void tst_FormBzjcFinished::batchEndsWhenTheSignOnChanges()
{
    // The first result arrives slowly; another user signs on while it does.
    m_server->answerTrickle("DlResultFile", "batchid", "31", resultReply("31"), 20);
    m_server->answerTrickle("DlResultFile", "batchid", "32", resultReply("32"), 20);
    auto form = tabOver({batch("32", "0", "1"), batch("31", "0", "1")});
    form->findChild<QCheckBox *>("checkBoxAll")->click();
    const QString path = m_files.filePath("switched.zip");
    DialogAnswerer answerer;
    answerSave(answerer, path);
    QTimer signOn;
    // Polls every 5 ms until the first download request has been seen, then signs on "other" with
    // hash-2, once.
    connect(&signOn, &QTimer::timeout, form.get(), [this, &signOn, &form] {
        if (m_server->requests().isEmpty())
            return;
        signOn.stop();
        QMap<QString, QString> other = TabTest::signedOn(QStringLiteral("other"));
        other.insert(QStringLiteral("userhash"), QStringLiteral("hash-2"));
        form->setAccountInfo(other);
    });
    signOn.start(5);
    DaysAround days;
    form->findChild<QPushButton *>("pushButtonDownload")->click();
    days.close();

    // The second batch is never fetched. The first was fetched with the first user's hash, and
    // nothing from it is saved, cached or marked.
    QCOMPARE(calls(), 1);
    QCOMPARE(NumCheckService::arguments(m_server->requests().at(0)).value("userHash"), QStringLiteral("hash-1"));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(isDeliver("31"), QStringLiteral("0"));
    QCOMPARE(isDeliver("32"), QStringLiteral("0"));
    QVERIFY(!days.anyDay([this](const QDate &day) { return QDir(cacheFolder(day)).exists("tekh/31/31.zip"); }));
    QVERIFY(form->findChild<QPushButton *>("pushButtonDownload")->isEnabled());
}

void tst_FormBzjcFinished::twoProvidersWithOneBatchIdEachGetTheirOwn()
{
    const QString otherClient = QStringLiteral("dukh");
    QCOMPARE(KOVDataBase::deleteBzjcFinishExceptSrvIDs(otherClient, m_userCode, {}), 0);
    // The other provider's host: another loopback address at the service port.
    SoapTestServer otherServer(QHostAddress("127.0.0.2"), m_server->port());
    // Each server answers with content that names its provider, so a mix-up would show in the
    // saved files.
    m_server->answerReturn("DlResultFile", resultReply("1001 of A"));
    otherServer.answerReturn("DlResultFile", resultReply("1001 of B"));
    auto formA = tabOver({batch("1001", "0", "1")});
    DialogAnswerer answerer;
    answerSave(answerer, m_files.filePath("a.zip"));
    answerer.pressButton(QDialogButtonBox::Ok);
    formA->on_tableWidget_cellDoubleClicked(0, 0);

    // The other provider's sync lists the same batch id after A's was downloaded.
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({batch("1001", "0", "1")}), m_userCode, otherClient), 0);
    // A's batch is stored again, so both tabs list 1001 at row 0.
    QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({batch("1001", "0", "1")}), m_userCode, ClientId), 0);
    FormBzjcFinished formB;
    formB.setClientID(otherClient);
    formB.setClientName(QStringLiteral("M"));
    formB.setHost(QStringLiteral("127.0.0.2"), NumCheckService::port());
    formB.setAccountInfo(TabTest::signedOn(m_userCode));
    QVERIFY(ListShown::refreshed(formB));
    QCOMPARE(rowOf(formB, "1001"), 0);
    QVERIFY(ListShown::refreshed(*formA));
    QCOMPARE(rowOf(*formA, "1001"), 0);

    answerSave(answerer, m_files.filePath("b.zip"));
    answerer.pressButton(QDialogButtonBox::Ok);
    formB.on_tableWidget_cellDoubleClicked(0, 0);
    // B's download goes to the other host only.
    QCOMPARE(otherServer.requests().size(), 1);
    const auto read = [](const QString &path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    QCOMPARE(read(m_files.filePath("a.zip")), (ResultBytes + "1001 of A").toUtf8());
    QCOMPARE(read(m_files.filePath("b.zip")), (ResultBytes + "1001 of B").toUtf8());
    // Each client's cache path holds its own provider's content.
    QCOMPARE(read(KOVDataBase::getBzjcCachePath(ClientId, "1001")), (ResultBytes + "1001 of A").toUtf8());
    QCOMPARE(read(KOVDataBase::getBzjcCachePath(otherClient, "1001")), (ResultBytes + "1001 of B").toUtf8());
    // Removes the other client's rows, which init does not clear.
    QCOMPARE(KOVDataBase::deleteBzjcFinishExceptSrvIDs(otherClient, m_userCode, {}), 0);
}

void tst_FormBzjcFinished::resultsWhoseNamesWouldJoinAlikeKeepTheirOwnCache_data()
{
    // Two results, each as provider, batch id and the name it is saved under.
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    // Joining provider, batch and name with "_" would give p_1_2_r.zip for both results in each
    // row: p+1_2+r.zip against p_1+2+r.zip, and p+1+2_r.zip against p+1_2+r.zip.
    QTest::newRow("provider p batch 1_2, provider p_1 batch 2")
        << QStringList{"p", "1_2", "r.zip"} << QStringList{"p_1", "2", "r.zip"};
    QTest::newRow("batch 1 as 2_r.zip, batch 1_2 as r.zip")
        << QStringList{"p", "1", "2_r.zip"} << QStringList{"p", "1_2", "r.zip"};
}

// Each result is fetched once, then saved again from its cached copy: never the other's.
void tst_FormBzjcFinished::resultsWhoseNamesWouldJoinAlikeKeepTheirOwnCache()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    const QList<QStringList> results{first, second};
    std::vector<std::unique_ptr<FormBzjcFinished>> forms;
    for (const QStringList &result : results) {
        const QString &client = result.at(0);
        const QString &batchId = result.at(1);
        QCOMPARE(KOVDataBase::deleteBzjcFinishExceptSrvIDs(client, m_userCode, {}), 0);
        // Each answer names its client and batch, and is chosen by the batchid argument.
        m_server->answerReturn("DlResultFile", "batchid", batchId, resultReply(client + " " + batchId));
    }
    for (const QStringList &result : results) {
        QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(SqlTest::rowMap({batch(result.at(1), "0", "1")}), m_userCode,
                                                         result.at(0)), 0);
        forms.push_back(std::make_unique<FormBzjcFinished>());
        forms.back()->setClientID(result.at(0));
        forms.back()->setClientName(QStringLiteral("N"));
        forms.back()->setHost(NumCheckService::host(), NumCheckService::port());
        forms.back()->setAccountInfo(TabTest::signedOn(m_userCode));
        QVERIFY(ListShown::refreshed(*forms.back()));
    }

    // Pass 0 downloads each result and pass 1 saves it again from the cache, each time into a
    // folder of its own.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < results.size(); ++i) {
            const QStringList &result = results.at(i);
            const QString folder = m_files.filePath(QStringLiteral("joined/%1/%2").arg(pass).arg(i));
            QVERIFY(QDir().mkpath(folder));
            const QString path = folder + "/" + result.at(2);
            DialogAnswerer answerer;
            answerSave(answerer, path);
            answerer.pressButton(QDialogButtonBox::Ok);
            forms.at(i)->on_tableWidget_cellDoubleClicked(rowOf(*forms.at(i), result.at(1)), 0);
            // The messages tell the passes apart: download success on the first pass, the copy
            // message on the second.
            QCOMPARE(answerer.seenTexts().constLast(), pass == 0 ? QStringLiteral("单子下载成功") : QStringLiteral("下载成功！"));
            QCOMPARE(FileTest::content(path), (ResultBytes + result.at(0) + " " + result.at(1)).toUtf8());
        }
    }
    // Two calls in all, which shows the second pass fetched nothing.
    QCOMPARE(calls(), 2);
    const QString firstCache = KOVDataBase::getBzjcCachePath(first.at(0), first.at(1));
    // The cache keeps client, batch and name as separate folders, which is what keeps the two
    // results apart.
    QVERIFY(firstCache.endsWith(QStringLiteral("/%1/%2/%3").arg(first.at(0), first.at(1), first.at(2))));
    QVERIFY(firstCache != KOVDataBase::getBzjcCachePath(second.at(0), second.at(1)));
    for (const QStringList &result : results)
        QCOMPARE(KOVDataBase::deleteBzjcFinishExceptSrvIDs(result.at(0), m_userCode, {}), 0);
}

void tst_FormBzjcFinished::closeSignOffAndQuitLetGoOfTheReadInHand_data()
{
    // HeldRead supplies one data row per step.
    HeldRead::addSteps();
}

// A heavy user's read holds the reader's thread for seconds: the user closing the tab, signing
// off or quitting meanwhile waits for none of it, and the read's thread stops on its own.
void tst_FormBzjcFinished::closeSignOffAndQuitLetGoOfTheReadInHand()
{
    QFETCH(QString, step);
    // HeldRead runs the step against a fresh tab listing one batch.
    QVERIFY(HeldRead::stepLetsGoOfTheReadInHand(step, tabOver({batch("B1", "0", "1")})));
}

KOV_WIDGET_TEST_MAIN(tst_FormBzjcFinished)
#include "tst_FormBzjcFinished.moc"
