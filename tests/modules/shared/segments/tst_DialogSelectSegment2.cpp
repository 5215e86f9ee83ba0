/*
 * Drives DialogSelectSegment2 as a user would, by mouse clicks and keys on its city tree, segment
 * table and buttons. It runs against a trimmed copy of the segment database and a local SOAP
 * server that each test primes with replies. Choosing a city disables the tree while the segment
 * update runs and enables it again when the update ends, so every test waits for that before it
 * reads the table. The checks cover which server calls an update makes and how the table shows,
 * selects and sorts the figures. They also cover what confirming returns: the info of the selected
 * rows and a text file of their segments under the temporary folder.
 */
#include <shared/segments/DialogSelectSegment2.h>

#include "SegmentTestHelpers.h"

#include <database/KOVDataBase.h>
#include <database/TempFolder.h>

#include <DaysAround.h>
#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <KeyWalk.h>
#include <PlatformKeys.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <SoapTestServer.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeView>

#include <memory>

using namespace SegmentTest;

namespace {

// Library name under which the dialog screenshots and the answered message boxes are saved.
const QString Library = QStringLiteral("KOVHelpMe");

// The dialog's widgets by their form names.
struct Form
{
    // Looks each widget up by its object name and keeps no state of its own, so tests build a
    // fresh Form wherever they need one; a name the dialog lacks leaves that pointer null.
    explicit Form(DialogSelectSegment2 &dialog)
        : tree(dialog.findChild<QTreeView *>("treeView"))
        , table(dialog.findChild<QTableWidget *>("tableWidget"))
        , startEdit(dialog.findChild<QLineEdit *>("startEdit"))
        , position(dialog.findChild<QPushButton *>("pushButtonPosition"))
        , append(dialog.findChild<QPushButton *>("pushButtonAppend"))
        , close(dialog.findChild<QPushButton *>("pushButtonClose"))
        , clear(dialog.findChild<QPushButton *>("pushButtonClear"))
        , count(dialog.findChild<QLabel *>("lblCount"))
    {
    }

    QTreeView *tree;
    QTableWidget *table;
    QLineEdit *startEdit;
    QPushButton *position;
    QPushButton *append;
    QPushButton *close;
    QPushButton *clear;
    // The label that shows how many rows are selected, in the text that selectedText builds.
    QLabel *count;
};

// Text of the count label for a number of selected rows; for example, 3 gives "您已选择3个号段".
QString selectedText(int count)
{
    return QStringLiteral("您已选择%1个号段").arg(count);
}

// Finds the row by the segment code in the UserRole data of column 0, because sorting can move
// rows; returns -1 when no row holds the code.
int rowOf(const QTableWidget *table, const QString &segment)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        // Rows with no column-0 item, such as the placeholder rows shown before a city is chosen,
        // are skipped rather than dereferenced.
        if (table->item(row, 0) && table->item(row, 0)->data(Qt::UserRole).toString() == segment)
            return row;
    }
    return -1;
}

// Full path of a segment file that the dialog writes, in the KOVTempFile folder under the
// temporary folder.
QString segmentFile(const QString &name)
{
    return TempFolder::path() + QStringLiteral("/KOVTempFile/") + name;
}

} // namespace

// Each slot is one QtTest case; init and cleanup wrap every case with a fresh server, while the
// database fixture lasts for the whole run.
class tst_DialogSelectSegment2 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstClickDownloadsSecondChecksBaseVersion();
    void onlyExpiredClientIsReported_data();
    void onlyExpiredClientIsReported();
    void plainClicksSelectAndConfirmWritesTheFile_data();
    void plainClicksSelectAndConfirmWritesTheFile();
    void shiftSelectsRangeUntilReleased();
    void confirmBeforeAnyCity();
    void confirmWhileUpdating();
    void secondEnterWhileACityLoadsLeavesTheDialogOpen();
    void cancelLeavesAppendUnset();
    void cellsShowTheFigures();
    void headerClicksSortByHiddenValues();
    void headerClickOnEmptyTableDoesNothing();
    void widgetsOnlyNearTheScrollPosition();
    void quickPositionSelectsTheSegment();
    void closingDuringUpdateLeavesTheThreadAlone();

private:
    // Clicks the city and waits for its update to end.
    void chooseCity(DialogSelectSegment2 &dialog, const QString &city);
    // All segments the trimmed database holds for the city, which is the row count the table shows
    // when every carrier is chosen.
    QStringList segmentsOf(const QString &city) const { return KOVDataBase::getSegmentByCityAll(city); }

    // Opened once in initTestCase and not reset between tests here, so figures one test writes
    // with updateDynamicSegInfo remain for the tests after it.
    std::unique_ptr<DbTestFixture> m_database;
    // Recreated by init for each test, so its request log holds only that test's calls.
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_DialogSelectSegment2::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // The dialog builds a row of widgets for every segment of the city chosen, and reads them
    // by a scan of the whole segment table: one segment in eight of the cities chosen here
    // (and the one positioned to) keeps every choice short. The tree and the totals come
    // from the city table, which stays whole.
    QVERIFY(SqlTest::exec(QStringLiteral("delete from num.MSEG where seg<>'1344567' and (rowid%8<>0 "
                                         "or city not in ('深圳','广州','北京','重庆','上海'))")));
    // Sets the client configuration to the local host; init supplies each test server's port
    // through KOV_SERVICE_PORT.
    QVERIFY(KOVDataBase::updateClientConfig({}, "127.0.0.1", "86"));
}

void tst_DialogSelectSegment2::init()
{
    // The environment variable follows each new server's port, and it is set before any dialog in
    // the test is built.
    m_server = std::make_unique<SoapTestServer>();
    qputenv("KOV_SERVICE_PORT", QByteArray::number(m_server->port()));
    // Unless a test says otherwise, every update finds nothing new.
    m_server->answerReturn("DlDySegInfo", reply(0));
    m_server->answerReturn("chkBaseSegVersion", reply(0));
    m_server->answerReturn("DlBaseSegInfo", reply(0));
}

void tst_DialogSelectSegment2::cleanup()
{
    // Destroying the server between tests drops its primed answers and its request log.
    m_server.reset();
}

void tst_DialogSelectSegment2::chooseCity(DialogSelectSegment2 &dialog, const QString &city)
{
    Form form(dialog);
    const QModelIndex index = cityIndex(form.tree->model(), city);
    QVERIFY2(index.isValid(), qPrintable(city));
    clickIndex(form.tree, index);
    // The tree must be disabled at once, which shows that an update started, and enabled again
    // once the update ends.
    QVERIFY(!form.tree->isEnabled());
    KOV_TRY_VERIFY(form.tree->isEnabled());
}

void tst_DialogSelectSegment2::firstClickDownloadsSecondChecksBaseVersion()
{
    const QString areaCode = KOVDataBase::getAreaCodeByCityName("深圳");
    const QStringList segments = segmentsOf("深圳");
    QVERIFY(!areaCode.isEmpty());
    QVERIFY(segments.size() >= 2);
    // A city with no check date yet, so the first choice must download its dynamic figures.
    QVERIFY(KOVDataBase::getCitySegLastCheckDate(areaCode).isEmpty());
    // The download is primed for this area code only, with fields in the order shares s1..s4,
    // sample, recommendation, age: the first segment recommends 77 and is 2 days old, the second
    // recommends 12 and is 9 days old.
    m_server->answerReturn("DlDySegInfo", "areaCode", areaCode,
                           figuresReply({segments.at(0) + ",61,22,9,8,300,77,2",
                                         segments.at(1) + ",35,40,15,10,45,12,9"}));
    DialogSelectSegment2 dialog;
    dialog.show();
    Form form(dialog);

    // The click is bracketed by a DaysAround, so the stored check date can be matched against
    // every day the click covered, even across midnight.
    DaysAround firstClick;
    chooseCity(dialog, "深圳");
    firstClick.close();
    QVector<SoapTestServer::Request> seen = m_server->requests();
    // Exactly one request is made: the download of the city's figures, keyed by its area code.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0).method, QString("DlDySegInfo"));
    QCOMPARE(seen.at(0).arguments.value(0).second, areaCode);
    QCOMPARE(form.table->rowCount(), segments.size());
    const int first = rowOf(form.table, segments.at(0));
    QCOMPARE(first, 0); // the best recommendation leads
    QCOMPARE(form.table->item(first, 8)->text(), QString("61%"));
    QCOMPARE(form.table->item(first, 9)->text(), QString("22%"));
    QCOMPARE(form.table->item(first, 10)->text(), QString("9%"));
    QCOMPARE(form.table->item(first, 11)->text(), QString("8%"));
    // An age of 2 shows as days; the second row's age of 9 reads as one week.
    QCOMPARE(form.table->item(first, 14)->text(), QString("2天前"));
    const int second = rowOf(form.table, segments.at(1));
    QCOMPARE(second, 1);
    QCOMPARE(form.table->item(second, 14)->text(), QString("1周前"));

    // The download is the city's check of the day: a second choice that day only asks for the
    // base version, one on a later day downloads again.
    const QDate checked = QDate::fromString(KOVDataBase::getCitySegLastCheckDate(areaCode), "yyyy-MM-dd");
    QVERIFY(firstClick.holds(checked));
    DaysAround secondClick;
    chooseCity(dialog, "深圳");
    secondClick.close();
    seen = m_server->requests();
    QVERIFY(seen.size() >= 2);
    // Which call the second choice makes depends on whether the day changed between the two
    // clicks, so both outcomes are accepted, each with its matching day condition.
    if (seen.at(1).method == QLatin1String("DlDySegInfo"))
        QVERIFY(secondClick.anyDay([&checked](const QDate &day) { return day != checked; }));
    else
        QVERIFY(seen.at(1).method == QLatin1String("chkBaseSegVersion") && secondClick.holds(checked));
    // The table still shows the downloaded figures after the second update.
    QCOMPARE(form.table->item(0, 8)->text(), QString("61%"));

    // A province row is no city: nothing happens.
    const QModelIndex province = cityIndex(form.tree->model(), "深圳").parent();
    // A province click must start no update: the tree stays enabled and no request is added.
    const int requests = m_server->requests().size();
    clickIndex(form.tree, province);
    QVERIFY(form.tree->isEnabled());
    QCOMPARE(m_server->requests().size(), requests);
}

void tst_DialogSelectSegment2::onlyExpiredClientIsReported_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("boxes");

    // Code -3 is the only reply that raises a message box; -1 and -2 end the update without one.
    QTest::newRow("expired") << -3 << QStringList{"系统通知"};
    QTest::newRow("area invalid") << -1 << QStringList();
    QTest::newRow("signature wrong") << -2 << QStringList();
}

void tst_DialogSelectSegment2::onlyExpiredClientIsReported()
{
    QFETCH(int, code);
    QFETCH(QStringList, boxes);
    m_server->answerReturn("DlDySegInfo", reply(code));
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(Library);
    // Answers any message box with Ok and saves its screenshot as "expired"; the answerer records
    // the titles and texts of the boxes it saw.
    answerer.pressButton(QDialogButtonBox::Ok, "expired");
    DialogSelectSegment2 dialog;
    dialog.show();

    // The run's report comes before its end, which enabled the tree again: any box has been shown.
    chooseCity(dialog, "北京");
    QCOMPARE(answerer.seenTitles(), boxes);
    if (!boxes.isEmpty())
        QCOMPARE(answerer.seenTexts(), QStringList{"软件版本已经过期，请立即升级至新版本!"});
    QVERIFY(Form(dialog).tree->isEnabled());
}

void tst_DialogSelectSegment2::plainClicksSelectAndConfirmWritesTheFile_data()
{
    QTest::addColumn<bool>("byKeys");

    QTest::newRow("mouse") << false;
    QTest::newRow("keys") << true;
}

// By the mouse: a click on the city, clicks on the rows, "确定". By the keys: the arrows to the
// city and Enter, Space on the rows, Enter in the table.
void tst_DialogSelectSegment2::plainClicksSelectAndConfirmWritesTheFile()
{
    QFETCH(bool, byKeys);

    DialogSelectSegment2 dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog, TestBound::remainingMs()));
    Form form(dialog);
    if (byKeys) {
        // The tree needs the focus so that KeyWalk can steer it with the arrow keys.
        form.tree->setFocus(Qt::TabFocusReason);
        // The arrows only move: a city loads on Enter, not on each step.
        QVERIFY(KeyWalk::treeTo(form.tree, cityIndex(form.tree->model(), "深圳")));
        QVERIFY(form.tree->isEnabled());
        QTest::keyClick(form.tree, Qt::Key_Return);
        QVERIFY(!form.tree->isEnabled());
        QVERIFY(dialog.isVisible());
        KOV_TRY_VERIFY(form.tree->isEnabled());
        // The focus is back where the user left it.
        QCOMPARE(QApplication::focusWidget(), form.tree);
    } else {
        chooseCity(dialog, "深圳");
    }
    // At least five rows, so that rows 0, 2 and 4 exist.
    QVERIFY(form.table->rowCount() >= 5);

    if (byKeys) {
        QVERIFY(KeyWalk::tabTo(form.table));
        QCOMPARE(form.table->currentRow(), 0);
        // Space toggles the current row: Space on row 0, two Downs and Space on row 2, then two
        // more Downs and Space on row 4.
        for (int key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space, Qt::Key_Down, Qt::Key_Down,
                        Qt::Key_Space})
            QTest::keyClick(form.table, Qt::Key(key));
    } else {
        for (int row : {0, 2, 4})
            clickRow(form.table, row);
    }
    QCOMPARE(selectedRows(form.table), QList<int>({0, 2, 4}));
    QCOMPARE(form.count->text(), selectedText(3));

    // Segment codes of the chosen rows, read before confirming and in row order; the info rows and
    // the file must follow this order.
    QStringList expected;
    for (int row : {0, 2, 4})
        expected << form.table->item(row, 0)->data(Qt::UserRole).toString();
    if (byKeys)
        QTest::keyClick(form.table, Qt::Key_Return);
    else
        QTest::mouseClick(form.append, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.isAppend());

    const QList<QStringList> rows = dialog.getSelectedSegmentsInfo();
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < rows.size(); ++i) {
        // Each info row holds nine fields, with the city first and the segment second.
        QCOMPARE(rows.at(i).size(), 9);
        QCOMPARE(rows.at(i).at(0), QString("深圳"));
        QCOMPARE(rows.at(i).at(1), expected.at(i));
    }
    // The file name carries the province, the city and the number of segments, and the file holds
    // one segment per line.
    const QString name = "号码推荐_广东_深圳_(共3个号段).txt";
    QCOMPARE(dialog.getSaveFileName().value("filename"), name);
    QCOMPARE(dialog.getSaveFileName().value("fullpath"), segmentFile(name));
    QCOMPARE(FileTest::content(segmentFile(name)), FileTest::lines(expected));
}

void tst_DialogSelectSegment2::shiftSelectsRangeUntilReleased()
{
    DialogSelectSegment2 dialog;
    dialog.show();
    Form form(dialog);
    chooseCity(dialog, "深圳");

    clickRow(form.table, 0);
    clickRow(form.table, 2);
    // Holding Shift switches the table to extended selection, so a Shift click selects the range
    // from the last clicked row, 2, through 5, on top of the earlier row 0.
    QTest::keyPress(form.table, Qt::Key_Shift);
    QCOMPARE(form.table->selectionMode(), QAbstractItemView::ExtendedSelection);
    clickRow(form.table, 5, Qt::ShiftModifier);
    QCOMPARE(selectedRows(form.table), QList<int>({0, 2, 3, 4, 5}));
    // Releasing Shift returns the table to multi selection, where a plain click toggles only its
    // own row: row 3 goes off and four rows remain.
    QTest::keyRelease(form.table, Qt::Key_Shift);
    QCOMPARE(form.table->selectionMode(), QAbstractItemView::MultiSelection);

    clickRow(form.table, 3);
    QCOMPARE(selectedRows(form.table), QList<int>({0, 2, 4, 5}));
    QCOMPARE(form.count->text(), selectedText(4));

    QTest::mouseClick(form.clear, Qt::LeftButton);
    QCOMPARE(selectedRows(form.table), QList<int>());
    QCOMPARE(form.count->text(), selectedText(0));

    // Plain clicks toggle: three rows on, then off again.
    for (int row : {1, 3, 6})
        clickRow(form.table, row);
    QCOMPARE(form.count->text(), selectedText(3));
    for (int row : {6, 1, 3})
        clickRow(form.table, row);
    QCOMPARE(selectedRows(form.table), QList<int>());
    QCOMPARE(form.count->text(), selectedText(0));
}

void tst_DialogSelectSegment2::confirmBeforeAnyCity()
{
    // With no city chosen, the province and city fields of the name are empty; a file of that name
    // is written first to show that confirming replaces its content with nothing.
    const QString name = "号码推荐___(共0个号段).txt";
    FileTest::writeText(segmentFile(name), "old");
    DialogSelectSegment2 dialog;
    dialog.show();
    // Clear on the empty placeholder table still sets the count to zero.
    QTest::mouseClick(Form(dialog).clear, Qt::LeftButton);
    QCOMPARE(Form(dialog).count->text(), selectedText(0));
    QTest::mouseClick(Form(dialog).append, Qt::LeftButton);
    QCOMPARE(dialog.getSelectedSegmentsInfo(), QList<QStringList>());
    QVERIFY(dialog.isAppend());
    QCOMPARE(FileTest::content(segmentFile(name)), QByteArray());
}

void tst_DialogSelectSegment2::confirmWhileUpdating()
{
    // The download answer trickles in slowly, so the update is still running when the append
    // button is clicked.
    m_server->answerTrickle("DlDySegInfo", reply(0), 5);
    DialogSelectSegment2 dialog;
    dialog.show();
    Form form(dialog);
    clickIndex(form.tree, cityIndex(form.tree->model(), "重庆"));
    QVERIFY(!form.tree->isEnabled());
    // Confirming during the update gives no segments, yet the file is named after the chosen city
    // and is written empty.
    QTest::mouseClick(form.append, Qt::LeftButton);
    QCOMPARE(dialog.getSelectedSegmentsInfo(), QList<QStringList>());
    const QString name = dialog.getSaveFileName().value("filename");
    QCOMPARE(name, QString("号码推荐_重庆_重庆_(共0个号段).txt"));
    QCOMPARE(FileTest::content(segmentFile(name)), QByteArray());
    // Waits for the update to end so that it does not overlap the next test's server.
    KOV_TRY_VERIFY(form.tree->isEnabled());
}

// Enter on a city, and Enter again while it loads (the update is slow): the tree is disabled and
// the focus on "全部号码", which leaves Enter to the dialog. The second press confirms nothing;
// once the city has loaded, the focus is on the tree again and the city's rows show.
void tst_DialogSelectSegment2::secondEnterWhileACityLoadsLeavesTheDialogOpen()
{
    m_server->answerTrickle("DlDySegInfo", reply(0), 5);
    DialogSelectSegment2 dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog, TestBound::remainingMs()));
    Form form(dialog);
    form.tree->setFocus(Qt::TabFocusReason);
    QVERIFY(KeyWalk::treeTo(form.tree, cityIndex(form.tree->model(), "深圳")));
    PlatformKeys::click(form.tree, Qt::Key_Return);
    QVERIFY(!form.tree->isEnabled());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("allRB"));
    PlatformKeys::click(&dialog, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // 0 is the value of QDialog::Rejected, the dialog's state before any close, so the second
    // Enter accepted nothing.
    QCOMPARE(dialog.result(), 0);
    KOV_TRY_VERIFY(form.tree->isEnabled());
    QCOMPARE(QApplication::focusWidget(), form.tree);
    QVERIFY(dialog.isVisible());
    QVERIFY(form.table->rowCount() >= 5);
    // Row 0 holds one of Shenzhen's segments, so the load that the first Enter started did
    // complete.
    QVERIFY(segmentsOf("深圳").contains(form.table->item(0, 0)->data(Qt::UserRole).toString()));
}

void tst_DialogSelectSegment2::cancelLeavesAppendUnset()
{
    DialogSelectSegment2 dialog;
    dialog.show();
    QTest::mouseClick(Form(dialog).close, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isAppend());
    // No file name is set when the dialog is closed without confirming.
    QVERIFY(dialog.getSaveFileName().isEmpty());
}

void tst_DialogSelectSegment2::cellsShowTheFigures()
{
    // Expected rendering of one segment's figures. The bar width follows the sample and stops at
    // 100 (250 gives 100). The stars follow the recommendation (90, 95 and 85 give s5; 70 gives
    // s4; 50 s3; 30 s2; 10 s1). The age turns from days to weeks at 7 and from weeks to months
    // after 31 (31 is four weeks, 32 is one month).
    struct Cell
    {
        QString figures; // s1..s4, sample, recommendation, age
        int barWidth;
        QString bar;
        QString stars;
        QString age;
    };
    // Samples of 19 and 1 give the red bar, 20 and 49 the yellow bar, 60 and 250 the blue bar.
    const QVector<Cell> cells = {
        {"50,20,10,20,19,90,0", 19, ":/red-bar.png", ":/s5.png", "最新"},
        {"9,60,21,10,20,70,6", 20, ":/yellow-bar.png", ":/s4.png", "6天前"},
        {"10,60,20,10,250,50,7", 100, ":/blue-bar.png", ":/s3.png", "1周前"},
        {"30,30,30,10,60,30,13", 60, ":/blue-bar.png", ":/s2.png", "1周前"},
        {"30,30,30,10,49,10,14", 49, ":/yellow-bar.png", ":/s1.png", "2周前"},
        {"30,30,30,10,1,95,31", 1, ":/red-bar.png", ":/s5.png", "4周前"},
        {"30,30,30,10,1,85,32", 1, ":/red-bar.png", ":/s5.png", "1个月前"},
    };
    const QStringList segments = segmentsOf("广州");
    QVERIFY(segments.size() > cells.size());
    // Writes the figures straight into the database for the first seven Guangzhou segments; the
    // eighth keeps none and serves as the bare case.
    for (int i = 0; i < cells.size(); ++i)
        QVERIFY(KOVDataBase::updateDynamicSegInfo(QString(), (segments.at(i) + "," + cells.at(i).figures).split(',')));
    const QString bare = segments.at(cells.size());

    DialogSelectSegment2 dialog;
    dialog.show();
    Form form(dialog);
    chooseCity(dialog, "广州");
    for (int i = 0; i < cells.size(); ++i) {
        const int row = rowOf(form.table, segments.at(i));
        // Widgets are built only for rows near the scroll position, the first 20 at the start, so
        // each segment with figures must land there.
        QVERIFY(row >= 0 && row < 20);
        // The first four figures are the shares that columns 8 to 11 show with a percent sign.
        const QStringList shares = cells.at(i).figures.split(',').mid(0, 4);
        for (int s = 0; s < 4; ++s)
            QCOMPARE(form.table->item(row, 8 + s)->text(), shares.at(s) + "%");
        QWidget *bar = form.table->cellWidget(row, 12);
        QVERIFY(showsPicture(bar, cells.at(i).bar));
        QCOMPARE(bar->minimumWidth(), cells.at(i).barWidth);
        QCOMPARE(bar->maximumWidth(), cells.at(i).barWidth);
        QVERIFY2(showsPicture(form.table->cellWidget(row, 13), cells.at(i).stars), qPrintable(cells.at(i).figures));
        QCOMPARE(form.table->item(row, 14)->text(), cells.at(i).age);
    }

    const int row = rowOf(form.table, bare);
    // Scrolling to the bare row makes the dialog build its widgets; the row shows zero shares, a
    // zero-width bar, the empty star picture and N/A.
    form.table->verticalScrollBar()->setValue(row);
    for (int s = 8; s <= 11; ++s)
        QCOMPARE(form.table->item(row, s)->text(), QString("0%"));
    QCOMPARE(form.table->cellWidget(row, 12)->maximumWidth(), 0);
    QVERIFY(showsPicture(form.table->cellWidget(row, 13), ":/s0.png"));
    QCOMPARE(form.table->item(row, 14)->text(), QString("N/A"));

    // Back at the top, three rows are selected for the screenshot.
    form.table->verticalScrollBar()->setValue(0);
    for (int r : {0, 1, 3})
        clickRow(form.table, r);
    Screenshot::save(&dialog, Library);
}

void tst_DialogSelectSegment2::headerClicksSortByHiddenValues()
{
    const QStringList segments = segmentsOf("广州");
    QVERIFY(segments.size() > 3);
    // Share s1 is 50, 9 and 10 for the three segments, which the first-share sort below relies on.
    const QStringList figures = {"50,20,10,20,19,90,0", "9,60,21,10,20,70,6", "10,60,20,10,250,50,7"};
    for (int i = 0; i < figures.size(); ++i)
        QVERIFY(KOVDataBase::updateDynamicSegInfo(QString(), (segments.at(i) + "," + figures.at(i)).split(',')));
    // The CMCC filter used later must leave rows to sort.
    QVERIFY(KOVDataBase::getSegmentByCityAndCorp("广州", "CMCC").size() > 0);
    DialogSelectSegment2 dialog;
    dialog.show();
    Form form(dialog);
    chooseCity(dialog, "广州");
    QTableWidget *table = form.table;

    // Reads the integer values of a hidden column from top to bottom; column 6 is the one the star
    // header sorts by, and columns 1 to 4 hold the shares.
    auto column = [table](int value) {
        QList<int> values;
        for (int row = 0; row < table->rowCount(); ++row)
            values << table->item(row, value)->data(Qt::DisplayRole).toInt();
        return values;
    };
    // Expected order for the values: a stable ascending sort, reversed for descending.
    auto sorted = [](QList<int> values, Qt::SortOrder order) {
        std::stable_sort(values.begin(), values.end());
        if (order == Qt::DescendingOrder)
            std::reverse(values.begin(), values.end());
        return values;
    };
    // Each share shown in columns 8 to 11 must equal the hidden share in columns 1 to 4 plus a
    // percent sign, which shows that a sort moved whole rows.
    auto rowsIntact = [table] {
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int share = 1; share <= 4; ++share) {
                if (table->item(row, share + 7)->text() != table->item(row, share)->data(Qt::UserRole).toString() + "%")
                    return false;
            }
        }
        return true;
    };

    // The table starts in descending recommendation order; each click on the star header flips the
    // order.
    QCOMPARE(column(6), sorted(column(6), Qt::DescendingOrder));
    clickHeader(table, 13);
    QCOMPARE(column(6), sorted(column(6), Qt::AscendingOrder));
    QVERIFY(rowsIntact());
    clickHeader(table, 13);
    QCOMPARE(column(6), sorted(column(6), Qt::DescendingOrder));
    QVERIFY(rowsIntact());

    // The first share's header sorts ascending by hidden column 1 as numbers: 9 comes before 10,
    // which a text sort would reverse.
    clickHeader(table, 8);
    QCOMPARE(column(1), sorted(column(1), Qt::AscendingOrder));
    QVERIFY(rowsIntact());
    QVERIFY(rowOf(table, segments.at(1)) < rowOf(table, segments.at(2))); // 9% before 10%
    // Every row drawn near the top has its bar again after the sort.
    for (int row = 0; row < 20; ++row)
        QVERIFY(table->cellWidget(row, 12));

    // A refill keeps the order the header shows, by recommendation, rows whole.
    QTest::mouseClick(dialog.findChild<QRadioButton *>("cmccRB"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QVERIFY(table->rowCount() > 0);
    QCOMPARE(column(6), sorted(column(6), Qt::AscendingOrder));
    QVERIFY(rowsIntact());
    QTest::mouseClick(dialog.findChild<QRadioButton *>("allRB"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    // All carriers again, so every Guangzhou segment is back.
    QCOMPARE(table->rowCount(), segments.size());
    QCOMPARE(column(6), sorted(column(6), Qt::AscendingOrder));
    QVERIFY(rowsIntact());
}

void tst_DialogSelectSegment2::headerClickOnEmptyTableDoesNothing()
{
    DialogSelectSegment2 dialog;
    dialog.show();
    QTableWidget *table = Form(dialog).table;
    clickHeader(table, 13);
    clickHeader(table, 8);
    // Before any city the table holds 13 placeholder rows with no segment items or bars, and
    // header clicks leave them that way.
    QCOMPARE(table->rowCount(), 13);
    for (int row = 0; row < table->rowCount(); ++row) {
        QVERIFY(!table->item(row, 0));
        QVERIFY(!table->cellWidget(row, 12));
    }
}

void tst_DialogSelectSegment2::widgetsOnlyNearTheScrollPosition()
{
    DialogSelectSegment2 dialog;
    dialog.show();
    Form form(dialog);
    chooseCity(dialog, "深圳");
    QTableWidget *table = form.table;
    // Shenzhen needs at least 150 rows, so that scrolling to 100 leaves the first screen's rows
    // far behind.
    QVERIFY2(table->rowCount() >= 150, qPrintable(QString::number(table->rowCount())));
    // Lists the rows that have a bar widget; a row with a bar but no stars returns {-1}, which
    // fails any comparison, so bar and stars must be built together.
    auto drawnRows = [table] {
        QList<int> rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->cellWidget(row, 12)) {
                if (!table->cellWidget(row, 13))
                    return QList<int>{-1};
                rows << row;
            }
        }
        return rows;
    };
    auto range = [](int first, int last) {
        QList<int> rows;
        for (int row = first; row <= last; ++row)
            rows << row;
        return rows;
    };

    // At the top, rows 0 to 19 are built; scrolling to 100 adds rows 99 to 119 and keeps the first
    // ones.
    QCOMPARE(drawnRows(), range(0, 19));
    QWidget *top = table->cellWidget(0, 12);
    table->verticalScrollBar()->setValue(100);
    QCOMPARE(drawnRows(), range(0, 19) + range(99, 119));
    table->verticalScrollBar()->setValue(0);
    // Scrolling back builds nothing new, and the same widget objects stay in place.
    QCOMPARE(drawnRows(), range(0, 19) + range(99, 119));
    QCOMPARE(table->cellWidget(0, 12), top);
}

void tst_DialogSelectSegment2::quickPositionSelectsTheSegment()
{
    // A known segment gives three fields, with the city name at index 1, matching the tree's text.
    const QStringList place = KOVDataBase::getCityBySegment("1344567");
    DialogSelectSegment2 dialog;
    dialog.show();
    Form form(dialog);
    QVERIFY(form.startEdit->text().isEmpty());
    QVERIFY(!form.position->isEnabled());

    // Well formed but not in the segment database.
    QString unknown;
    // Tries codes 1990000 to 1999999 and stops at the first one the database gives no city for.
    for (int i = 0; i < 10000 && unknown.isEmpty(); ++i) {
        const QString candidate = QStringLiteral("199%1").arg(i, 4, 10, QLatin1Char('0'));
        if (KOVDataBase::getCityBySegment(candidate).isEmpty())
            unknown = candidate;
    }
    QVERIFY(!unknown.isEmpty());
    QTest::keyClicks(form.startEdit, unknown);
    QCOMPARE(form.startEdit->text(), unknown);
    // An unknown segment leaves the position button disabled, and Enter starts no update.
    QVERIFY(!form.position->isEnabled());
    QTest::keyClick(form.startEdit, Qt::Key_Return);
    QVERIFY(form.tree->isEnabled());
    // Enter in the field presses no button: the dialog stays open.
    QVERIFY(dialog.isVisible());

    form.startEdit->clear();
    QTest::keyClicks(form.startEdit, "1344567");
    // The button is enabled only when the segment resolves to a city; the check after it reports a
    // database that lacks the segment rather than a dialog fault.
    QCOMPARE(form.position->isEnabled(), place.size() == 3);
    QVERIFY2(place.size() == 3, "the segment database holds 1344567");

    const int before = m_server->requests().size();
    // Enter in the field positions just as the button does: it starts the update of the segment's
    // city.
    QTest::keyClick(form.startEdit, Qt::Key_Return);
    QVERIFY(!form.tree->isEnabled());
    // During the update positioning is refused.
    QVERIFY(!form.position->isEnabled());
    // Enter during the update is refused, so exactly one request is made.
    form.startEdit->setText("1344567");
    QVERIFY(!form.position->isEnabled());
    QTest::keyClick(form.startEdit, Qt::Key_Return);
    KOV_TRY_VERIFY(form.tree->isEnabled());
    QCOMPARE(m_server->requests().size() - before, 1);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.isAppend());

    // After the update the tree points at the segment's city, and the segment's row is the only
    // selection, scrolled to the top as far as the scroll bar's maximum allows.
    QCOMPARE(form.tree->currentIndex().data().toString(), place.at(1));
    const int row = rowOf(form.table, "1344567");
    QVERIFY(row >= 0);
    QCOMPARE(selectedRows(form.table), QList<int>{row});
    QCOMPARE(form.table->verticalScrollBar()->value(), qMin(row, form.table->verticalScrollBar()->maximum()));
    QCOMPARE(form.count->text(), selectedText(1));
    QVERIFY(form.position->isEnabled());
}

void tst_DialogSelectSegment2::closingDuringUpdateLeavesTheThreadAlone()
{
    // Captures debug output so the update's log lines can be checked after the dialog is gone.
    DebugCapture capture;
    // The answer is slow enough that the dialog is deleted while the update is still running.
    m_server->answerTrickle("DlDySegInfo", reply(0), 10);
    auto *dialog = new DialogSelectSegment2;
    dialog->show();
    Form form(*dialog);
    clickIndex(form.tree, cityIndex(form.tree->model(), "上海"));
    QVERIFY(!form.tree->isEnabled());
    // The placeholder: 13 rows, the busy animation over "  正在读取..." in row 6.
    QCOMPARE(form.table->rowCount(), 13);
    QCOMPARE(form.table->item(6, 12)->text(), QString("  正在读取..."));
    const auto *animation = qobject_cast<QLabel *>(form.table->cellWidget(6, 12));
    QVERIFY(animation && animation->movie() && animation->movie()->isValid());
    // The busy animation has 12 frames and is playing.
    QCOMPARE(animation->movie()->frameCount(), 12);
    QCOMPARE(animation->movie()->state(), QMovie::Running);
    Screenshot::save(dialog, Library, "updating");
    // Deleting the dialog during the update must not end the update early.
    delete dialog;

    // The answer takes seconds to trickle in, so this run's lines come after those of the
    // updates of earlier tests.
    auto deletedAfterItsRun = [&capture] {
        // Finds the last finish line and requires exactly one destruction line after it: the
        // update object was destroyed once, after its run finished.
        const QStringList lines = capture.lines();
        int finished = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains("Segment Update Finish"))
                finished = i;
        }
        return finished >= 0
               && DebugCapture::countSystemLines(lines.mid(finished), "SegmentUpdate Destroyed.") == 1;
    };
    KOV_TRY_VERIFY(deletedAfterItsRun());
    // Only this test's download reached the server.
    QCOMPARE(m_server->requests().size(), 1);
}

KOV_WIDGET_TEST_MAIN(tst_DialogSelectSegment2)
#include "tst_DialogSelectSegment2.moc"
