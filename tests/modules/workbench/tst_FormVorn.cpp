/*
 * Drives the workbench page FormVorn through its buttons, import menu, dialogs and drops, and
 * checks how the source and target number lists, their counters and web panels, and the
 * workbench's gate change. Lists are filled directly through m_workbench with NumberListModel
 * objects from numbers() or modelOf(). Tasks start from clicks and are awaited with waitForIdle().
 * Their dialogs get answers set up on a DialogAnswerer before the click. A WorkbenchTicket from
 * take() holds the gate; while one is held, other operations get the busy box kBusy. Scheme
 * handlers and BrowserLink point at m_browser for the whole run, and cleanup() empties the stored
 * page ads after every test.
 */
#include <workbench/FormVorn.h>
#include <workbench/AdLabel_p.h>
#include <workbench/DragDropListView_p.h>
#include <workbench/Workbench_p.h>

#include <core/engine/ImportProxy.h>
#include <core/engine/NumberCreate.h>
#include <core/engine/NumberListModel.h>
#include <core/widgets/BrowserLink.h>
#include <core/widgets/CacheWebView.h>

#include "NumberModels.h"

#include <BrowserStandIn.h>
#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QClipboard>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

using PageAds = QMap<QString, QString>;

// Library name given to Screenshot::save and to answerers that save screenshots of the dialogs
// they answer.
const QString kLibrary = QStringLiteral("KOVVorn");
// Box text shown when an operation is asked for while the gate is already held.
const QString kBusy = QStringLiteral("当前任务暂未结束，请等待当前任务结束后再执行下一操作");
// Box text shown when admits() refuses an input as more than the page can handle.
const QString kOverload = QStringLiteral("您要处理的号码已经超过系统处理能力!");

// A model of count numbers: whole segments of 10000 from 1380000 on, then a part segment.
// Every whole segment shares one suffix list, so lists of millions stay cheap.
NumberListModel *numbers(int count)
{
    // Built on the first call only; the 10,000 four-digit suffixes 0000 to 9999 are then shared by
    // every model made later.
    static QStringList allSuffixes;
    if (allSuffixes.isEmpty()) {
        for (int i = 0; i < 10000; ++i)
            allSuffixes.append(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    QStringList segments;
    QList<QStringList> suffixes;
    // Each pass adds one segment and takes 10,000 off count. For example, count 25,000 gives
    // 1380000 and 1380001 with all suffixes and 1380002 with the first 5,000 (0000 to 4999). Count
    // 0 gives no segment and an empty model.
    for (int segment = 1380000; count > 0; ++segment, count -= 10000) {
        segments.append(QString::number(segment));
        suffixes.append(count >= 10000 ? allSuffixes : allSuffixes.mid(0, count));
    }
    // The model is created without a parent; the tests hand it straight to the workbench's
    // setters.
    auto *model = new NumberListModel;
    model->setNumberList(segments, suffixes);
    return model;
}

// The numbers of a model, sorted.
QStringList numbersOf(const NumberListModel *model)
{
    QStringList list;
    for (int row = 0; row < model->getCount(); ++row)
        list.append(model->getNumber(row));
    // Sorted, so that comparisons ignore the order a sort, shuffle or move left the list in.
    list.sort();
    return list;
}

// Schemes routed to m_browser in initTestCase. The file and script schemes are included so that
// any opening of such an address would show up in m_browser.opened instead of going to the
// desktop.
const char *const kSchemes[] = {"http", "https", "file", "javascript"};

// A widget of the page's form.
template <typename Widget>
Widget *child(const FormVorn &page, const char *name)
{
    // Null when the page has no child of that type and name.
    return page.findChild<Widget *>(QLatin1String(name));
}

// A number file of count numbers from first on, "\r\n" lines.
void writeNumbers(const QString &path, qint64 first, int count)
{
    QByteArray text;
    // For example, first 13900000000 and count 3 gives 13900000000, 13900000001 and 13900000002,
    // each ended by "\r\n".
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(first + i) + "\r\n";
    FileTest::writeText(path, text);
}

// The threads of the process that run an import; Qt names each thread after its QThread class.
int importThreads()
{
    int count = 0;
    // On Linux, /proc/self/task holds one directory per thread of the process, and each thread's
    // comm file holds its name.
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        // A thread whose name file cannot be opened is not counted.
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("Import"))
            ++count;
    }
    return count;
}

QByteArray md5Of(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty hash, which matches only another empty hash.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    return hash.result().toHex();
}

// The icons of the message boxes the answerer is given, in order.
void collectIcons(DialogAnswerer &answerer, QList<QMessageBox::Icon> &icons)
{
    // The inspector sees every dialog the answerer handles, but only message boxes add an icon, so
    // icons can be shorter than seenTitles().
    answerer.setInspector([&icons](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            icons.append(box->icon());
    });
}

// Clicks importFilePB and picks the entry of its menu with this text, as the user would.
void chooseImportEntry(FormVorn &page, const QString &entry)
{
    QTimer poll;
    poll.setInterval(10);
    // The poll must run before the click. The button opens its menu inside the click, so the click
    // returns only once the menu closes, and only this timer can pick an entry while the menu is
    // open.
    QObject::connect(&poll, &QTimer::timeout, [&poll, entry] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        // Stopped before acting, so the dialogs the chosen entry opens are not polled as menus.
        poll.stop();
        for (QAction *action : menu->actions()) {
            if (action->text() == entry) {
                // The entry is made active and then taken with Return, as from the keyboard.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // When no entry has that text the menu is closed unchosen, so the click still returns.
        menu->close();
    });
    poll.start();
    QTest::mouseClick(child<QPushButton>(page, "importFilePB"), Qt::LeftButton);
}

// Clicks a city of a region tree; false when the tree does not list it.
bool clickCity(QTreeView *tree, const QString &city)
{
    const QAbstractItemModel *model = tree->model();
    // A tree without a model lists no city and gives false.
    for (int p = 0; model && p < model->rowCount(); ++p) {
        const QModelIndex province = model->index(p, 0);
        for (int c = 0; c < model->rowCount(province); ++c) {
            const QModelIndex index = model->index(c, 0, province);
            if (index.data().toString() != city)
                continue;
            // The province is expanded and the row scrolled to first; a row under a collapsed
            // province has an empty visual rectangle, and the click would miss it.
            tree->expand(province);
            tree->scrollTo(index);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
            return true;
        }
    }
    return false;
}

} // namespace

// Each slot builds its own page with newPage() and holds it in a unique_ptr, so the page is
// deleted when the slot ends. Two tests delete it early on purpose to check that deletion stops a
// running worker.
class tst_FormVorn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void startsWithEmptyListsAndTheirPanels();
    void countersGroupDigits_data();
    void countersGroupDigits();
    void countersReadTheListSizes();
    void capacityCheck_data();
    void capacityCheck();
    void emptyListCheck();
    void busyPageRefusesAndTheResultFreesIt();
    void generatedNumbersReplaceTheSourceList();
    void processedListReplacesItsList_data();
    void processedListReplacesItsList();
    void movedNumbersReplaceBothLists_data();
    void movedNumbersReplaceBothLists();
    void exportEmptiesTheExportedList();
    void copyFillsTheClipboard();
    void progressBarFollowsTheWorker();
    void clearingAListShowsItsPanel_data();
    void clearingAListShowsItsPanel();
    void dragOverTheEmptyPageShowsTheListView();
    void statisticsWriteTheElapsedTime();
    void webPanelsAskForTheConfiguredPages_data();
    void webPanelsAskForTheConfiguredPages();
    void adLinkIsEscapedAndOpensOnlyWebAddresses_data();
    void adLinkIsEscapedAndOpensOnlyWebAddresses();
    void destructionStopsARunningWorker();
    void filledPageScreenshot();

    void importMenuOffersFourEntries();
    void preprocessingToolRunsOnItsOwn();
    void importedFilesAddToTheSourceList_data();
    void importedFilesAddToTheSourceList();
    void cancelledFileChoiceFreesTheGate();
    void segmentFileGeneratesItsSegments_data();
    void segmentFileGeneratesItsSegments();
    void typedSegmentGeneratesItsNumbers();
    void pasteReadsTheClipboard();
    void dropAndJoinWhileBusyReadNothing();
    void joinedFilesAreImported();
    void helpMeChooseGeneratesSelectedSegments_data();
    void helpMeChooseGeneratesSelectedSegments();
    void workbenchSegmentDialogGeneratesSelectedSegments_data();
    void workbenchSegmentDialogGeneratesSelectedSegments();
    void destructionDuringALargeImportStopsIt();

    void moveButtonsStandAfterTheirLabels();
    void moveAllDownThenUp();
    void upWithAnEmptyTargetListOpensNoDialog_data();
    void upWithAnEmptyTargetListOpensNoDialog();
    void cancelledDialogsChangeNothing_data();
    void cancelledDialogsChangeNothing();
    void filterDialogsMoveTheirNumbers_data();
    void filterDialogsMoveTheirNumbers();
    void processingKeepsOrRemoves_data();
    void processingKeepsOrRemoves();
    void blackListFiltersTheTargetList();
    void notMobileNumbersAreRemovedFromTheSourceListOnly();
    void copyLimitAndClipboard_data();
    void copyLimitAndClipboard();
    void exportsWriteTheChosenList_data();
    void exportsWriteTheChosenList();
    void exportIsNamedAfterTheNameTyped_data();
    void exportIsNamedAfterTheNameTyped();
    void failedExportKeepsTheListAndFreesThePage();
    void exportsKeepTheUsersFiles();
    void importNamesTheFilesThatGaveNoNumber();
    void blackListWithoutNumbersIsNamed();
    void extractionReadsFilesOrTheClipboard_data();
    void extractionReadsFilesOrTheClipboard();

private:
    // Pages are shown at once, since many checks read isVisible(), which stays false for every
    // child of a hidden window.
    std::unique_ptr<FormVorn> newPage();
    // Shows the models in the two lists, as worker results would.
    static void fill(FormVorn &page, int sourceCount, int targetCount);
    // True when the workbench holds no worker object.
    static bool noWorker(const FormVorn &page);
    // Runs a started task to its end.
    static void waitForIdle(const FormVorn &page);
    // Answers the next segment input dialog with segment.
    static void typeSegment(DialogAnswerer &answerer, const QString &segment);

    DbTestFixture m_db;
    BrowserStandIn m_browser;
};

std::unique_ptr<FormVorn> tst_FormVorn::newPage()
{
    auto page = std::make_unique<FormVorn>();
    page->show();
    return page;
}

void tst_FormVorn::fill(FormVorn &page, int sourceCount, int targetCount)
{
    // Setting both models directly skips any task. displayStatistics() then updates the counter
    // labels, and which of each list view or web panel shows, for the new counts.
    page.m_workbench->setSourceModel(numbers(sourceCount));
    page.m_workbench->setTargetModel(numbers(targetCount));
    page.displayStatistics();
}

bool tst_FormVorn::noWorker(const FormVorn &page)
{
    // The worker pointer is cleared once a task's worker is released.
    return !page.m_workbench->m_worker;
}

void tst_FormVorn::waitForIdle(const FormVorn &page)
{
    // Waits for the gate to be free, then requires the worker pointer to be gone as well, so a
    // task that frees the gate but keeps its worker fails here.
    KOV_TRY_VERIFY(page.m_workbench->isIdle());
    QVERIFY(noWorker(page));
}

void tst_FormVorn::typeSegment(DialogAnswerer &answerer, const QString &segment)
{
    // The handler types the segment into numsegEdit and clicks OK. The segment must be one the
    // edit takes in full, or OK stays disabled and the click does nothing.
    answerer.handle([segment](QWidget *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>("numsegEdit"), segment);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
}

void tst_FormVorn::initTestCase()
{
    // Every test needs the database fixture open; a closed one fails the whole run here.
    QVERIFY(m_db.isOpen());
    // Each scheme of kSchemes goes to m_browser's open slot, so QDesktopServices::openUrl records
    // the address in m_browser instead of opening anything.
    for (const char *scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_browser, "open");
    // Addresses BrowserLink opens are sent to the same object.
    BrowserLink::setStandIn(&m_browser);
}

void tst_FormVorn::cleanupTestCase()
{
    // The handlers point at m_browser, which goes away with the test object, so they are removed
    // at the end of the run.
    for (const char *scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    BrowserLink::setStandIn(nullptr);
}

void tst_FormVorn::cleanup()
{
    // Runs after every test. Emptying the stored page ads keeps a test that stored some, such as
    // webPanelsAskForTheConfiguredPages, from changing the panels of the next page built; the
    // record of opened addresses is emptied too.
    QVERIFY(KOVDataBase::updatePageAd({}));
    m_browser.opened.clear();
}

void tst_FormVorn::startsWithEmptyListsAndTheirPanels()
{
    const auto page = newPage();
    // Size and title come from the page's form.
    QCOMPARE(page->size(), QSize(1173, 646));
    QCOMPARE(page->windowTitle(), QStringLiteral("Form"));
    QVERIFY(page->m_workbench->isIdle());
    QVERIFY(noWorker(*page));
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 0);
    QCOMPARE(page->m_workbench->targetModel()->getCount(), 0);
    // The target view shows the workbench's model from the start. destRB is checked by default, so
    // exports take the target list unless sourceRb is clicked.
    QCOMPARE(child<QListView>(*page, "destListView")->model(), page->m_workbench->targetModel());
    QVERIFY(child<QRadioButton>(*page, "destRB")->isChecked());
    QCOMPARE(child<QProgressBar>(*page, "progressBar")->value(), 0);
    // The working animation has loaded, runs, and has more than one frame.
    QVERIFY(page->m_workingMovie->isValid());
    QCOMPARE(page->m_workingMovie->state(), QMovie::Running);
    QVERIFY(page->m_workingMovie->frameCount() > 1);

    // The three generation buttons, both list views, the progress label and the ad label all start
    // hidden; QVERIFY2 names the widget that is not.
    for (const char *hidden : {"extractPB", "inputnumsegPB", "importSegmentsPB", "sourceListView",
                               "destListView", "lblProgress", "adLabel"})
        QVERIFY2(!child<QWidget>(*page, hidden)->isVisible(), hidden);
    QVERIFY(!page->m_sourceListView->isVisible());
    // Both lists are empty, so both web panels show in place of the list views.
    QVERIFY(page->m_upWebView->isVisible());
    QVERIFY(page->m_bottomWebView->isVisible());
    // The page itself takes drops, not only its list view.
    QVERIFY(page->acceptDrops());
}

void tst_FormVorn::countersGroupDigits_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    // Digits are grouped in threes from the right with commas. 999999 stays one group of two,
    // while 1000000 gives "1,000,000" and 2147483647, the largest int, four groups.
    QTest::newRow("0") << 0 << "0";
    QTest::newRow("123") << 123 << "123";
    QTest::newRow("1000") << 1000 << "1,000";
    QTest::newRow("12345") << 12345 << "12,345";
    QTest::newRow("999999") << 999999 << "999,999";
    QTest::newRow("1000000") << 1000000 << "1,000,000";
    QTest::newRow("largest") << 2147483647 << "2,147,483,647";
}

void tst_FormVorn::countersGroupDigits()
{
    QFETCH(int, number);
    QFETCH(QString, text);

    // number2Thousandth() is static and needs no page.
    QCOMPARE(FormVorn::number2Thousandth(number), text);
}

void tst_FormVorn::countersReadTheListSizes()
{
    const auto page = newPage();
    fill(*page, 1000, 0);
    // The counter labels use number2Thousandth(), so 1000 reads "1,000" and 0 reads "0".
    QCOMPARE(child<QLabel>(*page, "sourcecounterLabel")->text(), QStringLiteral("当前原始号码：1,000个"));
    QCOMPARE(child<QLabel>(*page, "destcounterLabel")->text(), QStringLiteral("当前目标号码：0个"));
}

void tst_FormVorn::capacityCheck_data()
{
    QTest::addColumn<int>("sourceCount");
    QTest::addColumn<int>("targetCount");
    QTest::addColumn<QString>("input");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<bool>("passes");

    // Units: 10,000 numbers held, 130,048 characters or bytes of input, one segment each.
    QTest::newRow("1499 held + 130,047 characters") << 14980000 << 10000 << "text" << qint64(130047) << true;
    QTest::newRow("1500 held + 130,047 characters") << 14990000 << 10000 << "text" << qint64(130047) << true;
    QTest::newRow("1500 held + 130,048 characters") << 14990000 << 10000 << "text" << qint64(130048) << false;
    // Held numbers count only in whole units: 9,999 adds none to 1,500 segments, which passes,
    // while 5,000 + 5,000 makes one unit and 1,501 in all fails.
    QTest::newRow("9,999 held + 1500 segments") << 9999 << 0 << "segments" << qint64(1500) << true;
    QTest::newRow("10,000 held + 1500 segments") << 5000 << 5000 << "segments" << qint64(1500) << false;
    // Files count by their size in bytes: 1,500 × 130,048 bytes passes, one unit more fails, and 3
    // GiB is far beyond.
    QTest::newRow("files of 1500 units") << 0 << 0 << "files" << qint64(1500) * 130048 << true;
    QTest::newRow("files of 1501 units") << 0 << 0 << "files" << qint64(1501) * 130048 << false;
    QTest::newRow("files of 3 GiB") << 0 << 0 << "files" << (qint64(3) << 30) << false;
}

void tst_FormVorn::capacityCheck()
{
    QFETCH(int, sourceCount);
    QFETCH(int, targetCount);
    QFETCH(QString, input);
    QFETCH(qint64, amount);
    QFETCH(bool, passes);

    const auto page = newPage();
    fill(*page, sourceCount, targetCount);
    // admits() needs a ticket, so the test takes the gate as an operation would before asking.
    WorkbenchTicket ticket = page->m_workbench->take();
    QVERIFY(ticket);

    DialogAnswerer answerer;
    DebugCapture capture;
    bool result = false;
    if (input == QLatin1String("text")) {
        // amount copies of the character '1' stand in length for pasted text of that size.
        result = page->m_workbench->admits(ticket, QString(int(amount), QLatin1Char('1')));
    } else if (input == QLatin1String("segments")) {
        result = page->m_workbench->admits(ticket, int(amount));
    } else {
        // Two sparse files of half the size each.
        QTemporaryDir dir;
        QStringList files;
        for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // resize() sets each file to half of amount without writing to it, so the two sizes
            // add up to amount.
            QVERIFY(file.resize(amount / 2));
            files.append(file.fileName());
        }
        result = page->m_workbench->admits(ticket, files);
        // One captured system line contains the unit count as text, for example 1500 for the
        // passing file row.
        QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QString::number(amount / 130048)), 1);
    }

    QCOMPARE(result, passes);
    // A refusal frees the gate; a pass leaves it held by ticket until the ticket goes at the end
    // of the slot.
    QCOMPARE(page->m_workbench->isIdle(), !passes);
    // A refusal shows exactly one box with the overload text; a pass shows none.
    QCOMPARE(answerer.seenTitles(), passes ? QStringList() : QStringList{QStringLiteral("提示")});
    QCOMPARE(answerer.seenTexts(), passes ? QStringList() : QStringList{kOverload});
    // Neither outcome adds or removes numbers.
    QCOMPARE(page->m_workbench->sourceModel()->getCount() + page->m_workbench->targetModel()->getCount(), sourceCount + targetCount);
}

void tst_FormVorn::emptyListCheck()
{
    const auto page = newPage();
    fill(*page, 0, 1);
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(kLibrary);
    WorkbenchTicket ticket = page->m_workbench->take();
    QVERIFY(ticket);
    // The target list has a number, so hasNumbers() answers true and keeps the gate held.
    QVERIFY(page->m_workbench->hasNumbers(ticket, Workbench::Target));
    QVERIFY(!page->m_workbench->isIdle());
    // The empty source list answers false, shows the empty-list box and frees the gate.
    QVERIFY(!page->m_workbench->hasNumbers(ticket, Workbench::Source));
    QVERIFY(page->m_workbench->isIdle());
    QCOMPARE(answerer.seenTexts(), QStringList{QStringLiteral("没有可以操作的号码!")});
}

void tst_FormVorn::busyPageRefusesAndTheResultFreesIt()
{
    const auto page = newPage();
    fill(*page, 10, 0);
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(kLibrary);
    // Set up before the menu is used: the segment input dialog opens inside chooseImportEntry().
    typeSegment(answerer, QStringLiteral("1390000"));

    // The clear is pressed once the generation has started: queued at its start, the press
    // comes before the worker's result.
    bool running = false;
    const auto pressClear = connect(page->m_workbench.get(), &Workbench::started, page.get(), [&] {
        // Read inside the slot, while the generation runs: the progress label shows and the gate
        // is held.
        running = child<QLabel>(*page, "lblProgress")->isVisible() && !page->m_workbench->isIdle();
        // The answer to the busy box is set up before the clear click, since the box opens inside
        // that click.
        answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("busy"));
        QTest::mouseClick(child<QPushButton>(*page, "clearoriPB"), Qt::LeftButton);
    }, Qt::QueuedConnection);
    chooseImportEntry(*page, QStringLiteral("输入号段..."));
    // Two answers: the segment input dialog, then the busy box.
    KOV_TRY_COMPARE(answerer.answered(), 2);
    // Disconnected, so tasks started later on this page do not press clear again.
    disconnect(pressClear);
    QVERIFY(running);
    QCOMPARE(answerer.seenTitles(), (QStringList{QStringLiteral("输入号段"), QStringLiteral("提示")}));
    QCOMPARE(answerer.seenTexts().last(), kBusy);

    // The clear was refused; the generation ends as usual.
    waitForIdle(*page);
    // 10 held + 10,000 generated from segment 1390000 = 10,010; the refused clear removed nothing.
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 10010);
    // Once the task ends, the progress label hides and the bar is back at 0.
    QVERIFY(!child<QLabel>(*page, "lblProgress")->isVisible());
    QCOMPARE(child<QProgressBar>(*page, "progressBar")->value(), 0);

    // Once the gate is free, clear empties the list right away with no box, so answered() stays at
    // 2.
    QTest::mouseClick(child<QPushButton>(*page, "clearoriPB"), Qt::LeftButton);
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 0);
    QCOMPARE(answerer.answered(), 2);
}

void tst_FormVorn::generatedNumbersReplaceTheSourceList()
{
    const auto page = newPage();
    fill(*page, 5, 7);
    DialogAnswerer answerer;
    typeSegment(answerer, QStringLiteral("1390000"));
    chooseImportEntry(*page, QStringLiteral("输入号段..."));
    waitForIdle(*page);

    // 5 + 10,000 = 10,005; the target list's 7 numbers are untouched.
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 10005);
    QCOMPARE(page->m_sourceListView->model(), page->m_workbench->sourceModel());
    QCOMPARE(page->m_workbench->targetModel()->getCount(), 7);
    QCOMPARE(child<QLabel>(*page, "sourcecounterLabel")->text(), QStringLiteral("当前原始号码：10,005个"));
    QVERIFY(page->m_sourceListView->isVisible());
    // With numbers in it, the source list view shows in place of the upper web panel.
    QVERIFY(!page->m_upWebView->isVisible());
}

void tst_FormVorn::processedListReplacesItsList_data()
{
    // Each button shuffles one list: noorderPB the source list, dissort2PB the target list.
    QTest::addColumn<QString>("button"); // the shuffle of the list
    QTest::addColumn<bool>("source");

    QTest::newRow("source list") << "noorderPB" << true;
    QTest::newRow("target list") << "dissort2PB" << false;
}

void tst_FormVorn::processedListReplacesItsList()
{
    QFETCH(QString, button);
    QFETCH(bool, source);

    const auto page = newPage();
    fill(*page, 30, 40);
    const NumberListModel *list = source ? page->m_workbench->sourceModel() : page->m_workbench->targetModel();
    QTest::mouseClick(child<QPushButton>(*page, qPrintable(button)), Qt::LeftButton);
    waitForIdle(*page);

    const NumberListModel *shuffled = source ? page->m_workbench->sourceModel() : page->m_workbench->targetModel();
    // The result replaces the list with a new model object instead of changing the old one in
    // place, and the matching view is pointed at it.
    QVERIFY(shuffled != list);
    QCOMPARE(shuffled->getCount(), source ? 30 : 40);
    QCOMPARE(source ? page->m_sourceListView->model() : child<QListView>(*page, "destListView")->model(),
             shuffled);
    // 30 + 40 = 70 before and after: shuffling neither adds nor drops numbers.
    QCOMPARE(page->m_workbench->sourceModel()->getCount() + page->m_workbench->targetModel()->getCount(), 70);
}

void tst_FormVorn::movedNumbersReplaceBothLists_data()
{
    QTest::addColumn<int>("button"); // of m_moveButtons: the moves of all numbers
    QTest::addColumn<int>("sourceAfter");
    QTest::addColumn<int>("targetAfter");

    // Indices 7 and 6 are the last pair of m_moveButtons, down and up for all numbers. Either way
    // all 20 + 30 = 50 numbers end up in one list.
    QTest::newRow("down") << 7 << 0 << 50;
    QTest::newRow("up") << 6 << 50 << 0;
}

void tst_FormVorn::movedNumbersReplaceBothLists()
{
    QFETCH(int, button);
    QFETCH(int, sourceAfter);
    QFETCH(int, targetAfter);

    const auto page = newPage();
    fill(*page, 20, 30);
    const NumberListModel *source = page->m_workbench->sourceModel();
    const NumberListModel *target = page->m_workbench->targetModel();
    QTest::mouseClick(page->m_moveButtons.at(button), Qt::LeftButton);
    waitForIdle(*page);

    // A move replaces both models, the one emptied as well as the one filled.
    QVERIFY(page->m_workbench->sourceModel() != source);
    QVERIFY(page->m_workbench->targetModel() != target);
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), sourceAfter);
    QCOMPARE(page->m_workbench->targetModel()->getCount(), targetAfter);
    QCOMPARE(page->m_sourceListView->model(), page->m_workbench->sourceModel());
    QCOMPARE(child<QListView>(*page, "destListView")->model(), page->m_workbench->targetModel());
    // The emptied list shows its panel.
    QCOMPARE(page->m_upWebView->isVisible(), sourceAfter == 0);
    QCOMPARE(page->m_bottomWebView->isVisible(), targetAfter == 0);
}

void tst_FormVorn::exportEmptiesTheExportedList()
{
    const auto page = newPage();
    fill(*page, 3, 12);
    QTemporaryDir dir;
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(kLibrary);
    // The chosen name has no extension; exactly one file ends up in dir.
    answerer.chooseFile(dir.filePath(QStringLiteral("号码")));
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("exported"));
    // destRB is the default, so the 12 target numbers are exported and the 3 source numbers stay.
    QTest::mouseClick(child<QPushButton>(*page, "exportByALLPB"), Qt::LeftButton);
    waitForIdle(*page);

    QCOMPARE(answerer.seenTitles().last(), QStringLiteral("结果"));
    QCOMPARE(answerer.seenTexts().last(), QStringLiteral("号码导出完成！"));
    // Two answers: the save dialog, then the result box.
    QCOMPARE(answerer.answered(), 2);
    QCOMPARE(page->m_workbench->targetModel()->getCount(), 0);
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 3);
    // The emptied target list gives way to its web panel.
    QVERIFY(page->m_bottomWebView->isVisible());
    QVERIFY(!child<QListView>(*page, "destListView")->isVisible());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

void tst_FormVorn::copyFillsTheClipboard()
{
    const auto page = newPage();
    fill(*page, 2, 0);
    // The clipboard is cleared first, so its text afterwards can only come from the copy.
    QApplication::clipboard()->clear();
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(child<QPushButton>(*page, "copyPB"), Qt::LeftButton);
    waitForIdle(*page);

    // numbers(2) holds 13800000000 and 13800000001. Each is followed by "\r\n", the last one too.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("13800000000\r\n13800000001\r\n"));
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("结果")});
    QCOMPARE(answerer.seenTexts(), QStringList{QStringLiteral("复制完成！")});
    // Once the copy ends, the progress label is hidden again.
    QVERIFY(!child<QLabel>(*page, "lblProgress")->isVisible());
}

void tst_FormVorn::progressBarFollowsTheWorker()
{
    const auto page = newPage();
    QProgressBar *bar = child<QProgressBar>(*page, "progressBar");
    // A task's progress as its worker reports it through the workbench.
    emit page->m_workbench->progressMaxUpdated(50);
    emit page->m_workbench->progressUpdated(20);
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 50);
    QCOMPARE(bar->value(), 20);
    emit page->m_workbench->progressMaxUpdated(10);
    // After a new maximum of 10 the bar reads 0.
    QCOMPARE(bar->value(), 0);
    // The black-list reader's slots: nothing the user does reaches them.
    page->onBlackListProgressMaxUpdated(40);
    // The bar's maximum is twice the black-list maximum: 40 gives 80, and the value restarts at 0.
    QCOMPARE(bar->maximum(), 80);
    QCOMPARE(bar->value(), 0);
    page->onBlackProgressUpdated(60);
    // Black-list progress sets the value as given.
    QCOMPARE(bar->value(), 60);
}

void tst_FormVorn::clearingAListShowsItsPanel_data()
{
    QTest::addColumn<bool>("source");
    QTest::addColumn<int>("count");

    QTest::newRow("source list") << true << 25;
    QTest::newRow("target list") << false << 25;
    // Rows with count 0 clear a list that is already empty; the panel must show and the gate must
    // be free all the same.
    QTest::newRow("empty source list") << true << 0;
    QTest::newRow("empty target list") << false << 0;
}

void tst_FormVorn::clearingAListShowsItsPanel()
{
    QFETCH(bool, source);
    QFETCH(int, count);

    const auto page = newPage();
    // The other list always holds 9 numbers, to show that clearing one list leaves the other
    // alone.
    fill(*page, source ? count : 9, source ? 9 : count);
    QWidget *listView = source ? static_cast<QWidget *>(page->m_sourceListView) : child<QListView>(*page, "destListView");
    QWidget *panel = source ? page->m_upWebView : page->m_bottomWebView;
    // Before the clear, the list view shows only when its list has numbers.
    QCOMPARE(listView->isVisible(), count > 0);

    QTest::mouseClick(source ? child<QPushButton>(*page, "clearoriPB") : child<QPushButton>(*page, "cleardestPB"), Qt::LeftButton);
    QCOMPARE((source ? page->m_workbench->sourceModel() : page->m_workbench->targetModel())->getCount(), 0);
    QCOMPARE((source ? page->m_workbench->targetModel() : page->m_workbench->sourceModel())->getCount(), 9);
    QVERIFY(panel->isVisible());
    QVERIFY(!listView->isVisible());
    QCOMPARE((source ? child<QLabel>(*page, "sourcecounterLabel") : child<QLabel>(*page, "destcounterLabel"))->text(),
             source ? QStringLiteral("当前原始号码：0个") : QStringLiteral("当前目标号码：0个"));
    // Clearing runs without a task: the gate is free right after the click, with no waitForIdle().
    QVERIFY(page->m_workbench->isIdle());
}

void tst_FormVorn::dragOverTheEmptyPageShowsTheListView()
{
    const auto page = newPage();
    fill(*page, 4, 0);
    // Clearing the list shows the upper web panel again, the state a drag over an empty page
    // starts from.
    QTest::mouseClick(child<QPushButton>(*page, "clearoriPB"), Qt::LeftButton);
    QVERIFY(page->m_upWebView->isVisible());

    QMimeData data;
    // The file need not exist. The enter event alone switches the view, and nothing is read, as
    // the count below shows.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent to the page, not to the list view, since the list view is hidden while the panel shows.
    QApplication::sendEvent(page.get(), &enter);
    QVERIFY(!page->m_upWebView->isVisible());
    QVERIFY(page->m_sourceListView->isVisible());
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 0);
}

void tst_FormVorn::statisticsWriteTheElapsedTime()
{
    const auto page = newPage();
    DebugCapture capture;
    page->displayStatistics();
    // Exactly one line: a quoted date and time, then "Elapse Time" and a whole number.
    const QRegularExpression line(QStringLiteral("^\"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\" Elapse Time \\d+$"));
    const QStringList lines = capture.lines();
    QCOMPARE(lines.filter(line).size(), 1);
}

void tst_FormVorn::webPanelsAskForTheConfiguredPages_data()
{
    QTest::addColumn<PageAds>("pageAds");
    QTest::addColumn<QString>("up");
    QTest::addColumn<QString>("bottom");

    // Nothing listens on port 1 of the loopback address, so neither page can load.
    const QString up = QStringLiteral("http://127.0.0.1:1/up.html");
    const QString bottom = QStringLiteral("http://127.0.0.1:1/bottom.html");
    // With nothing stored, each panel's address is only its query part, and the upper panel's
    // query has one parameter more than the bottom one's.
    QTest::newRow("none stored") << QMap<QString, QString>() << "?s=s&ver=7.8.6" << "?ver=7.8.6";
    QTest::newRow("both stored")
        << QMap<QString, QString>{{"ad_app2_index_up", up}, {"ad_app2_index_bottom", bottom}}
        << up + "?s=s&ver=7.8.6" << bottom + "?ver=7.8.6";
    // Keys other than the two index keys are stored but do not reach the panels.
    QTest::newRow("only other pages") << QMap<QString, QString>{{"ad_app2_help", up}}
                                      << "?s=s&ver=7.8.6" << "?ver=7.8.6";
}

void tst_FormVorn::webPanelsAskForTheConfiguredPages()
{
    QFETCH(PageAds, pageAds);
    QFETCH(QString, up);
    QFETCH(QString, bottom);

    // The page reads the stored ads when it is built, so they are stored before newPage().
    QVERIFY(KOVDataBase::updatePageAd(pageAds));
    const auto page = newPage();
    QCOMPARE(page->m_pageAds, pageAds);
    QCOMPARE(page->m_upWebView->pageUrl(), up);
    QCOMPARE(page->m_bottomWebView->pageUrl(), bottom);
    // Nothing to show (no address, or no server and no cached copy): the program's own page.
    KOV_TRY_COMPARE(page->m_upWebView->url(), QUrl(QStringLiteral("qrc:/nopage.htm")));
    KOV_TRY_COMPARE(page->m_bottomWebView->url(), QUrl(QStringLiteral("qrc:/nopage.htm")));
}

void tst_FormVorn::adLinkIsEscapedAndOpensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("opened");

    // The ampersand in the address becomes &amp; in the href; the text has nothing to escape.
    QTest::newRow("web page") << "号码通" << "http://ads.example/a?x=1&y=2"
                              << "<a href=\"http://ads.example/a?x=1&amp;y=2\">号码通</a>" << true;
    // Quotes in the address become &quot;, so the href stays one attribute, and the tags in the
    // text become &lt; and &gt;, so the label shows them as text.
    QTest::newRow("markup in the text") << "<b>新</b>" << "https://ads.example/\" onclick=\"x"
                                        << "<a href=\"https://ads.example/&quot; onclick=&quot;x\">"
                                           "&lt;b&gt;新&lt;/b&gt;</a>"
                                        << true;
    // File and script addresses are escaped the same way and shown, but neither path opens them.
    QTest::newRow("local file") << "文件" << "file:///etc/passwd"
                                << "<a href=\"file:///etc/passwd\">文件</a>" << false;
    QTest::newRow("script") << "脚本" << "javascript:alert(1)"
                            << "<a href=\"javascript:alert(1)\">脚本</a>" << false;
}

void tst_FormVorn::adLinkIsEscapedAndOpensOnlyWebAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(QString, label);
    QFETCH(bool, opened);

    const auto page = newPage();
    child<AdLabel>(*page, "adLabel")->showAd(text, url);
    QCOMPARE(child<QLabel>(*page, "adLabel")->text(), label);
    // Both paths, the label's link signal and a direct open(), go through the same scheme check. A
    // web address adds one recorded opening each, so the count is 1 and then 2; any other scheme
    // adds none.
    emit child<QLabel>(*page, "adLabel")->linkActivated(url);
    QCOMPARE(m_browser.opened.size(), opened ? 1 : 0);
    child<AdLabel>(*page, "adLabel")->open(QUrl(url));
    QCOMPARE(m_browser.opened.size(), opened ? 2 : 0);
}

void tst_FormVorn::destructionStopsARunningWorker()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("号段.txt");
    QByteArray segments;
    // Segments 1390000 to 1391499 make 1,500 lines, the most admits() takes, so the generation is
    // admitted and runs long enough to still be running when the page is deleted.
    for (int segment = 1390000; segment < 1391500; ++segment)
        segments += QByteArray::number(segment) + "\r\n";
    FileTest::writeText(path, segments);
    auto page = newPage();
    fill(*page, 100, 0);
    // The generation of the file's 15 million numbers, as it starts.
    QPointer<NumberCreate> worker;
    connect(page->m_workbench.get(), &Workbench::started, page.get(),
            [&] { worker = qobject_cast<NumberCreate *>(page->m_workbench->m_worker.get()); });
    DialogAnswerer answerer;
    answerer.chooseFile(path);
    chooseImportEntry(*page, QStringLiteral("导入号段文件..."));
    QVERIFY(worker);
    // Deleting the page must delete the worker at once: the QPointer is null right after reset().
    page.reset();
    QVERIFY(worker.isNull());
    // Delivers whatever events the deletion left queued before the slot ends.
    QCoreApplication::processEvents();
}

void tst_FormVorn::filledPageScreenshot()
{
    const auto page = newPage();
    // Both lists are filled, so both views show, and the counters show grouped digits: 1,234,567
    // and 86,420.
    fill(*page, 1234567, 86420);
    child<QProgressBar>(*page, "progressBar")->setValue(40);
    child<AdLabel>(*page, "adLabel")->showAd(QStringLiteral("号码分析服务上线"), QStringLiteral("http://ads.example/"));
    QVERIFY(QTest::qWaitForWindowExposed(page.get(), TestBound::remainingMs()));
    QCOMPARE(child<QLabel>(*page, "sourcecounterLabel")->text(), QStringLiteral("当前原始号码：1,234,567个"));
    QCOMPARE(child<QLabel>(*page, "destcounterLabel")->text(), QStringLiteral("当前目标号码：86,420个"));
    QVERIFY(page->m_sourceListView->isVisible());
    QVERIFY(child<QListView>(*page, "destListView")->isVisible());
    QVERIFY(Screenshot::save(page.get(), kLibrary));
}

void tst_FormVorn::importMenuOffersFourEntries()
{
    const auto page = newPage();
    // The menu is attached to importFilePB, so a click on the button opens it.
    QCOMPARE(child<QPushButton>(*page, "importFilePB")->menu(), page->m_importMenu);
    QStringList entries;
    for (const QAction *action : page->m_importMenu->actions())
        entries.append(action->text());
    // Four entries in this order; chooseImportEntry() picks them by these texts.
    QCOMPARE(entries, (QStringList{"导入号码文件...", "导入号段文件...", "输入号段...", "导入号段..."}));
}

void tst_FormVorn::preprocessingToolRunsOnItsOwn()
{
    const auto page = newPage();
    DialogAnswerer answerer;
    answerer.reject();
    // The slot is called directly; the preprocessing dialog it opens is rejected.
    page->onPreFileActionTriggered();
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("文件预处理")});
    // The preprocessing tool runs without taking the gate.
    QVERIFY(page->m_workbench->isIdle());
}

void tst_FormVorn::importedFilesAddToTheSourceList_data()
{
    QTest::addColumn<int>("held");

    QTest::newRow("empty list") << 0;
    QTest::newRow("list of 1000") << 1000;
}

void tst_FormVorn::importedFilesAddToTheSourceList()
{
    QFETCH(int, held);

    QTemporaryDir dir;
    writeNumbers(dir.filePath("a.txt"), 13900000000, 300);
    writeNumbers(dir.filePath("b.txt"), 15900000000, 200);
    // The stored import folder is emptied first, so the check at the end shows that the import
    // stored the folder of the chosen files.
    QVERIFY(KOVDataBase::updateImportDir(QString()));
    const auto page = newPage();
    fill(*page, held, 7);

    DialogAnswerer answerer;
    // Both names quoted and separated by a space, as a selection of several files is typed into
    // the file dialog.
    answerer.chooseFile(QStringLiteral("\"%1\" \"%2\"").arg(dir.filePath("a.txt"), dir.filePath("b.txt")));
    chooseImportEntry(*page, QStringLiteral("导入号码文件..."));
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("导入文件")});
    waitForIdle(*page);

    // held + 300 + 200; imported numbers are added to the list, not put in its place.
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), held + 500);
    QCOMPARE(page->m_workbench->targetModel()->getCount(), 7);
    QCOMPARE(child<QLabel>(*page, "sourcecounterLabel")->text(),
             QStringLiteral("当前原始号码：%1个").arg(FormVorn::number2Thousandth(held + 500)));
    QVERIFY(!page->m_upWebView->isVisible());
    QVERIFY(page->m_sourceListView->isVisible());
    QCOMPARE(KOVDataBase::getImportDir(), QDir(dir.path()).absolutePath());
}

void tst_FormVorn::cancelledFileChoiceFreesTheGate()
{
    const auto page = newPage();
    DialogAnswerer answerer;
    // One rejection for each of the two file dialogs, used in order.
    answerer.reject();
    answerer.reject();
    chooseImportEntry(*page, QStringLiteral("导入号码文件..."));
    chooseImportEntry(*page, QStringLiteral("导入号段文件..."));
    QCOMPARE(answerer.seenTitles(), (QStringList{"导入文件", "导入文件"}));
    QVERIFY(page->m_workbench->isIdle());
    // A cancelled file choice starts no worker and frees the gate, so the second entry can open
    // its dialog.
    QVERIFY(noWorker(*page));
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 0);
}

void tst_FormVorn::segmentFileGeneratesItsSegments_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("added");

    // One segment line, then a line of filler up to the size.
    const auto sized = [](int size) {
        const QByteArray segment = "1380013\r\n";
        // 9 bytes of segment line, then size - 11 filler bytes, then 2 bytes of line break, add up
        // to size. 52,223 bytes gives one segment of 10,000 numbers; 52,224 is refused with the
        // size box.
        return segment + QByteArray(size - segment.size() - 2, 'x') + "\r\n";
    };
    QByteArray many;
    for (int i = 0; i < 1501; ++i)
        many += QByteArray::number(1380000 + i) + "\r\n";

    QTest::newRow("52,223 bytes") << sized(52223) << QString() << 10000;
    QTest::newRow("52,224 bytes") << sized(52224) << "号段文件不能大于50K!" << 0;
    // A blank or a tab before the line break makes a line unusable, so neither segment is taken.
    QTest::newRow("trailing blanks") << QByteArray("1380013 \r\n1380014\t\r\n") << QString() << 0;
    // An 11-digit line is not a segment and is skipped.
    QTest::newRow("11-digit numbers") << QByteArray("13800130000\r\n") << QString() << 0;
    // 1,501 segments are one unit over what admits() takes, so the overload box is shown and
    // nothing is generated.
    QTest::newRow("1501 segments") << many << "您要处理的号码已经超过系统处理能力!" << 0;
    // The invalid middle line is skipped and the last line is read without a line break: 2 ×
    // 10,000 = 20,000.
    QTest::newRow("two segments") << QByteArray("1380013\r\nabc\r\n1390000") << QString() << 20000;
}

void tst_FormVorn::segmentFileGeneratesItsSegments()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, box);
    QFETCH(int, added);

    QTemporaryDir dir;
    const QString path = dir.filePath("号段.txt");
    FileTest::writeText(path, content);
    const auto page = newPage();

    DialogAnswerer answerer;
    answerer.chooseFile(path);
    answerer.pressButton(QDialogButtonBox::Ok);
    chooseImportEntry(*page, QStringLiteral("导入号段文件..."));
    waitForIdle(*page);

    // The first text is the file dialog's empty one; a refused file adds its box after it.
    QCOMPARE(answerer.seenTexts(), box.isEmpty() ? QStringList{QString()} : (QStringList{QString(), box}));
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), added);
}

void tst_FormVorn::typedSegmentGeneratesItsNumbers()
{
    const auto page = newPage();
    fill(*page, 3, 0);
    DialogAnswerer answerer;
    bool checked = false;
    answerer.handle([&checked](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>("numsegEdit");
        QPushButton *ok = dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
        // A segment beginning 12 is not taken in full by the edit, and OK stays disabled.
        QTest::keyClicks(edit, "1234567");
        QVERIFY(edit->text() != QStringLiteral("1234567"));
        QVERIFY(!ok->isEnabled());
        edit->clear();
        // Six digits leave OK disabled; the seventh enables it, so only whole 7-digit segments can
        // be accepted.
        QTest::keyClicks(edit, "138001");
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(edit, "3");
        QVERIFY(ok->isEnabled());
        Screenshot::save(dialog, kLibrary);
        checked = true;
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    chooseImportEntry(*page, QStringLiteral("输入号段..."));
    QVERIFY(checked);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("输入号段")});
    waitForIdle(*page);
    // 3 held + 10,000 from segment 1380013.
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 10003);

    // Cancelled: nothing but the gate back.
    answerer.reject();
    chooseImportEntry(*page, QStringLiteral("输入号段..."));
    QVERIFY(page->m_workbench->isIdle());
    QVERIFY(noWorker(*page));
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 10003);
}

void tst_FormVorn::pasteReadsTheClipboard()
{
    const auto page = newPage();
    fill(*page, 10, 0);
    // An empty clipboard is refused with a box before any task starts, so the gate is free again
    // right away.
    QApplication::clipboard()->clear();
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(child<QPushButton>(*page, "pastePB"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("提示")});
    QCOMPARE(answerer.seenTexts(), QStringList{QStringLiteral("剪贴板不可用!")});
    QVERIFY(page->m_workbench->isIdle());

    QApplication::clipboard()->setText(QStringLiteral("13912345678\r\n15000000001\r\n18611112222\r\n"));
    QTest::mouseClick(child<QPushButton>(*page, "pastePB"), Qt::LeftButton);
    waitForIdle(*page);
    // 10 held + the 3 numbers on the clipboard.
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 13);
    // The successful paste shows no box, so answered() is still 1 from the refusal.
    QCOMPARE(answerer.answered(), 1);
}

void tst_FormVorn::dropAndJoinWhileBusyReadNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("n.txt");
    writeNumbers(file, 13700000000, 50);
    const auto page = newPage();

    // A task holds the gate.
    const WorkbenchTicket held = page->m_workbench->take();
    QVERIFY(held);
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    // Dropped files are refused with the busy box before any file is read.
    emit page->m_sourceListView->filesDragDropped({file});
    QStringList joinBoxes;
    answerer.handle([&file, &joinBoxes](QWidget *dialog) {
        // The answerer's own timer does not fire again while it handles this dialog.
        DialogAnswerer inner;
        inner.pressButton(QDialogButtonBox::Ok);
        auto *results = dialog->findChild<QListWidget *>("listWidget2");
        // The joined file is placed in the result list and selected, as the join dialog's own
        // output would be.
        results->addItem(file);
        results->item(0)->setSelected(true);
        QTest::mouseClick(dialog->findChild<QPushButton *>("joinButton"), Qt::LeftButton);
        joinBoxes = inner.seenTexts();
    });
    QTest::mouseClick(child<QPushButton>(*page, "comparePB"), Qt::LeftButton);
    // The page's busy box for the drop, then the join dialog, whose text is empty.
    QCOMPARE(answerer.seenTitles(), (QStringList{"提示", "文件处理"}));
    QCOMPARE(answerer.seenTexts(), (QStringList{kBusy, QString()}));
    // The join itself was refused with the busy box, answered by inner.
    QCOMPARE(joinBoxes, QStringList{kBusy});
    // No dialog is left as a child of the page after the refused join.
    QVERIFY(!page->findChild<QDialog *>());
    QVERIFY(noWorker(*page));
    // The gate is still taken, by held and not by any task.
    QVERIFY(!page->m_workbench->isIdle());
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 0);
}

void tst_FormVorn::joinedFilesAreImported()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("整合后文件.txt");
    writeNumbers(file, 13700000000, 50);
    const auto page = newPage();
    fill(*page, 5, 0);
    DialogAnswerer answerer;
    // The handler works the join dialog as a user would; the joined file then goes to the import.
    answerer.handle([&file](QWidget *dialog) {
        auto *results = dialog->findChild<QListWidget *>("listWidget2");
        results->addItem(file);
        results->item(0)->setSelected(true);
        QTest::mouseClick(dialog->findChild<QPushButton *>("joinButton"), Qt::LeftButton);
    });
    DebugCapture capture;
    QTest::mouseClick(child<QPushButton>(*page, "comparePB"), Qt::LeftButton);
    // The join dialog was the only dialog answered.
    QCOMPARE(answerer.answered(), 1);
    QVERIFY(!page->findChild<QDialog *>());
    // The joined file's path is written once to the debug output.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), file), 1);
    waitForIdle(*page);
    // 5 held + the 50 numbers of the joined file.
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 55);
}

void tst_FormVorn::helpMeChooseGeneratesSelectedSegments_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("added");

    QTest::newRow("two rows accepted") << true << 20000;
    QTest::newRow("cancelled") << false << 0;
}

void tst_FormVorn::helpMeChooseGeneratesSelectedSegments()
{
    QFETCH(bool, accept);
    QFETCH(int, added);

    // The dialog's segment update finds no service and leaves the local figures.
    QVERIFY(KOVDataBase::updateClientConfig({}, QStringLiteral("127.0.0.1"), QStringLiteral("86")));
    // Port 1 makes the service request fail at once; the variable is removed at the end of the
    // slot.
    qputenv("KOV_SERVICE_PORT", "1");
    const auto page = newPage();
    fill(*page, 4, 0);
    DialogAnswerer answerer;
    bool chosen = false;
    answerer.handle([&chosen, accept](QWidget *dialog) {
        auto *tree = dialog->findChild<QTreeView *>("treeView");
        auto *table = dialog->findChild<QTableWidget *>("tableWidget");
        QVERIFY(clickCity(tree, QStringLiteral("深圳")));
        // The tree is disabled while the city's segments load; the table is read only once it is
        // enabled again.
        QVERIFY(TestBound::waitUntil([tree] { return tree->isEnabled(); }));
        QVERIFY(table->rowCount() >= 2);
        // Plain clicks select rows 0 and 1; accepting adds two segments of 10,000 numbers each.
        for (int row : {0, 1}) {
            const QModelIndex index = table->model()->index(row, 0);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(index).center());
        }
        chosen = true;
        QTest::mouseClick(dialog->findChild<QPushButton *>(accept ? "pushButtonAppend" : "pushButtonClose"),
                          Qt::LeftButton);
    });
    // The dialog runs inside this click; chosen shows that the handler ran.
    QTest::mouseClick(child<QPushButton>(*page, "pushButtonHelpme"), Qt::LeftButton);
    QVERIFY(chosen);
    waitForIdle(*page);
    // 4 held + 20,000 when accepted, + 0 when closed.
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 4 + added);
    qunsetenv("KOV_SERVICE_PORT");
}

void tst_FormVorn::workbenchSegmentDialogGeneratesSelectedSegments_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("added");

    QTest::newRow("three selected, accepted") << true << 30000;
    QTest::newRow("three selected, cancelled") << false << 0;
}

void tst_FormVorn::workbenchSegmentDialogGeneratesSelectedSegments()
{
    QFETCH(bool, accept);
    QFETCH(int, added);

    const auto page = newPage();
    DialogAnswerer answerer;
    answerer.handle([accept](QWidget *dialog) {
        QVERIFY(clickCity(dialog->findChild<QTreeView *>("treeView"), QStringLiteral("深圳")));
        auto *list = dialog->findChild<QListView *>();
        QVERIFY(list->model()->rowCount() >= 3);
        for (int row : {0, 1, 2}) {
            const QModelIndex index = list->model()->index(row, 0);
            // Control-clicks add rows 1 and 2 to row 0, so three segments are selected: 30,000
            // numbers when accepted, none when cancelled.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualRect(index).center());
        }
        auto *buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
        QTest::mouseClick(buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    chooseImportEntry(*page, QStringLiteral("导入号段..."));
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("导入号段")});
    waitForIdle(*page);
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), added);
}

void tst_FormVorn::destructionDuringALargeImportStopsIt()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("large.txt");
    // 1.5 million numbers, so the import is still running when the page is deleted.
    writeNumbers(file, 13000000000, 1500000);
    auto page = newPage();
    emit page->m_sourceListView->filesDragDropped({file});
    // The drop starts the worker at once: it exists and runs right after the emit.
    const QPointer<ImportProxy> worker = qobject_cast<ImportProxy *>(page->m_workbench->m_worker.get());
    QVERIFY(worker);
    QVERIFY(worker->isRunning());
    // A new thread takes its name once it runs.
    KOV_TRY_VERIFY(importThreads() > 0);
    page.reset();
    QVERIFY(worker.isNull());
    // The worker went, so its threads were waited for (destroying a running one would abort);
    // the system's task list may keep them for a moment longer.
    KOV_TRY_COMPARE(importThreads(), 0);
    QCoreApplication::processEvents();
}

void tst_FormVorn::moveButtonsStandAfterTheirLabels()
{
    const auto page = newPage();
    // Eight buttons, an up and a down for each of four labels, taken in the order of labels. Index
    // i belongs to labels[i / 2], even indices go up and odd ones down.
    QCOMPARE(page->m_moveButtons.size(), 8);
    const char *const labels[] = {"label_2", "label_3", "label_5", "label_4"};
    for (int i = 0; i < 8; ++i) {
        QPushButton *button = page->m_moveButtons.at(i);
        QCOMPARE(button->text(), i % 2 == 0 ? QStringLiteral("↑") : QStringLiteral("↓"));
        // Every button has a fixed 28 by 23 size.
        QCOMPARE(button->size(), QSize(28, 23));
        QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        // Label, "↑", "↓" side by side in that order.
        const QWidget *label = child<QLabel>(*page, labels[i / 2]);
        // An up button must stand right of its label, and a down button right of the up button
        // before it.
        const QWidget *before = i % 2 == 0 ? label : page->m_moveButtons.at(i - 1);
        QVERIFY(button->geometry().left() > before->geometry().left());
        // Each button shares its label's parent, so the positions compare in one coordinate space.
        QCOMPARE(button->parentWidget(), label->parentWidget());
    }
}

void tst_FormVorn::moveAllDownThenUp()
{
    const auto page = newPage();
    fill(*page, 30, 5);
    // Index 7 moves every number down: 30 + 5 = 35 in the target list, and the emptied source list
    // shows its panel.
    QTest::mouseClick(page->m_moveButtons.at(7), Qt::LeftButton);
    waitForIdle(*page);
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 0);
    QCOMPARE(page->m_workbench->targetModel()->getCount(), 35);
    QVERIFY(page->m_upWebView->isVisible());
    QVERIFY(!page->m_sourceListView->isVisible());
    QCOMPARE(child<QLabel>(*page, "destcounterLabel")->text(), QStringLiteral("当前目标号码：35个"));

    // Index 6 moves all 35 back up, and the emptied target list shows its panel.
    QTest::mouseClick(page->m_moveButtons.at(6), Qt::LeftButton);
    waitForIdle(*page);
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 35);
    QCOMPARE(page->m_workbench->targetModel()->getCount(), 0);
    QVERIFY(page->m_bottomWebView->isVisible());
}

void tst_FormVorn::upWithAnEmptyTargetListOpensNoDialog_data()
{
    QTest::addColumn<int>("button");

    // The up button of each of the four pairs. With the target list empty, each shows the
    // empty-list box before any filter dialog.
    QTest::newRow("按号码数值") << 0;
    QTest::newRow("按照组合特征") << 2;
    QTest::newRow("按照号码类型") << 4;
    QTest::newRow("全部号码") << 6;
}

void tst_FormVorn::upWithAnEmptyTargetListOpensNoDialog()
{
    QFETCH(int, button);

    const auto page = newPage();
    fill(*page, 8, 0);
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(page->m_moveButtons.at(button), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("提示")});
    QCOMPARE(answerer.seenTexts(), QStringList{QStringLiteral("没有可以操作的号码!")});
    QVERIFY(page->m_workbench->isIdle());
    QVERIFY(noWorker(*page));
}

void tst_FormVorn::cancelledDialogsChangeNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");

    QTest::newRow("digit positions") << "down 1" << "按照号码数值";
    QTest::newRow("combination") << "up 2" << "按照组合特征";
    QTest::newRow("carrier or range") << "down 5" << "按照号码类型";
    QTest::newRow("batch export") << "exportByBatchPB" << "设定分组";
    QTest::newRow("region export") << "exportByRegionPB" << "按照区域导出";
    QTest::newRow("leading digits export") << "exportBySegmentPB" << "设定号段位数";
    QTest::newRow("save dialog") << "exportByALLPB" << "导出文件";
    QTest::newRow("black list file") << "blacklistPB" << "导入文件";
}

void tst_FormVorn::cancelledDialogsChangeNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, title);

    const auto page = newPage();
    fill(*page, 12, 34);
    DialogAnswerer answerer;
    // One rejection: the first dialog each button opens is cancelled.
    answerer.reject();
    // A name with a space picks m_moveButtons by the number after the space, so "down 5" is index
    // 5 and only the number is read; any other name is a push button's object name.
    QPushButton *pushButton = button.contains(QLatin1Char(' '))
                                  ? page->m_moveButtons.at(button.section(QLatin1Char(' '), 1).toInt())
                                  : page->findChild<QPushButton *>(button);
    QTest::mouseClick(pushButton, Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{title});
    QVERIFY(page->m_workbench->isIdle());
    QVERIFY(noWorker(*page));
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 12);
    QCOMPARE(page->m_workbench->targetModel()->getCount(), 34);
    QCOMPARE(child<QLabel>(*page, "sourcecounterLabel")->text(), QStringLiteral("当前原始号码：12个"));
    QCOMPARE(child<QLabel>(*page, "destcounterLabel")->text(), QStringLiteral("当前目标号码：34个"));
    // The cancelled dialog is gone, not just hidden.
    QVERIFY(!page->findChild<QDialog *>());
}

void tst_FormVorn::filterDialogsMoveTheirNumbers_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QStringList>("moved");

    const QStringList all{"13800001111", "13800001122", "13490000123", "13400000456", "13012345678"};
    // Of the five numbers, only 13800001111 ends in a form that is both AABB and ABAB, so ticking
    // both moves it alone. Ticking AABB alone also moves 13800001122.
    QTest::newRow("AABB and ABAB") << 3 << QStringList{"lastaabbCB", "lastababCB"} << QStringList{"13800001111"};
    QTest::newRow("AABB alone") << 3 << QStringList{"lastaabbCB"} << QStringList{"13800001111", "13800001122"};
    QTest::newRow("China Telecom") << 5 << QStringList{"ctccRB"} << QStringList{"13490000123"};
    // Only the two numbers starting with 134 lie between the bounds; with the bounds reversed,
    // nothing moves.
    QTest::newRow("range") << 5 << QStringList{"rangeRB", "fromEdit=13400000000", "toEdit=13500000000"}
                           << QStringList{"13400000456", "13490000123"};
    QTest::newRow("range low above high") << 5 << QStringList{"rangeRB", "fromEdit=13500000000", "toEdit=13400000000"}
                                          << QStringList();
    // Only 13800001122 has 2 as its eleventh digit.
    QTest::newRow("digit 11 is 2") << 1 << QStringList{"digi11Edit=2"} << QStringList{"13800001122"};
    // With no digit fixed, the expression matches every 11-digit number starting with 1, so all
    // five move.
    QTest::newRow("no digit fixed") << 1 << QStringList() << all;
}

void tst_FormVorn::filterDialogsMoveTheirNumbers()
{
    QFETCH(int, button);
    QFETCH(QStringList, choices);
    QFETCH(QStringList, moved);

    const QStringList all{"13800001111", "13800001122", "13490000123", "13400000456", "13012345678"};
    const auto page = newPage();
    page->m_workbench->setSourceModel(modelOf(all));
    page->displayStatistics();
    DialogAnswerer answerer;
    answerer.handle([&choices](QWidget *dialog) {
        for (const QString &choice : choices) {
            // A choice with "=" types its right part into the line edit named by its left part;
            // any other choice is clicked as a button.
            if (choice.contains(QLatin1Char('='))) {
                QTest::keyClicks(dialog->findChild<QLineEdit *>(choice.section(QLatin1Char('='), 0, 0)),
                                 choice.section(QLatin1Char('='), 1));
            } else {
                QTest::mouseClick(dialog->findChild<QAbstractButton *>(choice), Qt::LeftButton, Qt::NoModifier,
                                  QPoint(5, 5));
            }
        }
        QPushButton *ok = dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
        // The choices must have enabled OK before it is clicked.
        QVERIFY(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    QTest::mouseClick(page->m_moveButtons.at(button), Qt::LeftButton);
    QCOMPARE(answerer.answered(), 1);
    waitForIdle(*page);

    // Each moved number leaves the source list once; both lists are compared sorted.
    QStringList stayed = all;
    for (const QString &number : moved)
        stayed.removeOne(number);
    stayed.sort();
    QStringList expected = moved;
    expected.sort();
    QCOMPARE(numbersOf(page->m_workbench->targetModel()), expected);
    QCOMPARE(numbersOf(page->m_workbench->sourceModel()), stayed);
}

void tst_FormVorn::processingKeepsOrRemoves_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("source");
    QTest::addColumn<QStringList>("result");

    // The repeated 13900000002 shows that sorting and shuffling keep repeats and only the
    // duplicate buttons remove one.
    const QStringList list{"13900000002", "13800000001", "13900000002", "13800000003"};
    QTest::newRow("sort source") << "sortPB" << true << list;
    QTest::newRow("shuffle source") << "noorderPB" << true << list;
    QTest::newRow("repeats source") << "removeDuplicatesPB" << true
                                    << QStringList{"13800000001", "13800000003", "13900000002"};
    QTest::newRow("sort target") << "sort2PB" << false << list;
    QTest::newRow("shuffle target") << "dissort2PB" << false << list;
    QTest::newRow("repeats target") << "removeDuplicate2PB" << false
                                    << QStringList{"13800000001", "13800000003", "13900000002"};
}

void tst_FormVorn::processingKeepsOrRemoves()
{
    QFETCH(QString, button);
    QFETCH(bool, source);
    QFETCH(QStringList, result);

    const QStringList list{"13900000002", "13800000001", "13900000002", "13800000003"};
    const QStringList other{"15000000000"};
    const auto page = newPage();
    // The other list holds one number, which must come through unchanged.
    page->m_workbench->setSourceModel(modelOf(source ? list : other));
    page->m_workbench->setTargetModel(modelOf(source ? other : list));
    QTest::mouseClick(page->findChild<QPushButton *>(button), Qt::LeftButton);
    waitForIdle(*page);
    // Sorted for the comparison, so the order a sort or shuffle produced is not checked.
    result.sort();
    QCOMPARE(numbersOf(source ? page->m_workbench->sourceModel() : page->m_workbench->targetModel()), result);
    QCOMPARE(numbersOf(source ? page->m_workbench->targetModel() : page->m_workbench->sourceModel()), other);
}

void tst_FormVorn::blackListFiltersTheTargetList()
{
    QTemporaryDir dir;
    const QString blackList = dir.filePath("黑名单.txt");
    // Two of the three numbers are on the black list.
    FileTest::writeText(blackList, "13800000001\r\n13900000009\r\n");
    const QStringList list{"13800000001", "13800000002", "13900000009"};
    const auto page = newPage();
    page->m_workbench->setSourceModel(modelOf(list));
    page->m_workbench->setTargetModel(modelOf(list));
    DialogAnswerer answerer;
    answerer.chooseFile(blackList);
    QTest::mouseClick(child<QPushButton>(*page, "blacklist2PB"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("导入文件")});
    waitForIdle(*page);
    // Only the target list is filtered, leaving 13800000002; the source list keeps all three.
    QCOMPARE(numbersOf(page->m_workbench->targetModel()), QStringList{"13800000002"});
    QCOMPARE(numbersOf(page->m_workbench->sourceModel()), list);
    // The black-list model holds the two numbers read from the file.
    QCOMPARE(page->m_workbench->m_blackListModel->getCount(), 2);
}

void tst_FormVorn::notMobileNumbersAreRemovedFromTheSourceListOnly()
{
    const auto page = newPage();
    int buttons = 0;
    // Counts the buttons with that text anywhere on the page: exactly one, and it sits inside
    // groupBox.
    for (const QPushButton *button : page->findChildren<QPushButton *>())
        buttons += button->text() == QStringLiteral("清除非手机号");
    QCOMPARE(buttons, 1);
    QVERIFY(child<QWidget>(*page, "groupBox")->isAncestorOf(child<QPushButton>(*page, "removeNotPhonePB")));

    // A number starting with 142 and one with a letter are removed; only 13800000001 stays.
    page->m_workbench->setSourceModel(modelOf({"13800000001", "14200000000", "1380000000x"}));
    QTest::mouseClick(child<QPushButton>(*page, "removeNotPhonePB"), Qt::LeftButton);
    waitForIdle(*page);
    QCOMPARE(numbersOf(page->m_workbench->sourceModel()), QStringList{"13800000001"});
}

void tst_FormVorn::copyLimitAndClipboard_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");

    QTest::newRow("source, 3 numbers") << "copyPB" << 3 << "复制完成！";
    // 3,000,000 numbers is the most copied; one more is refused.
    QTest::newRow("target, 3,000,000") << "pushButtonCopy2" << 3000000 << "复制完成！";
    QTest::newRow("target, 3,000,001") << "pushButtonCopy2" << 3000001 << "您要复制的号码超出了系统处理能力！";
    // An empty list gets its own box, different from the limit's.
    QTest::newRow("source, none") << "copyPB" << 0 << "要复制的号码不存在！";
}

void tst_FormVorn::copyLimitAndClipboard()
{
    QFETCH(QString, button);
    QFETCH(int, count);
    QFETCH(QString, text);

    const bool source = button == QLatin1String("copyPB");
    const auto page = newPage();
    // The other list holds one number, so a copy of the wrong list would show in the clipboard
    // size.
    fill(*page, source ? count : 1, source ? 1 : count);
    // "before" shows whether a refused copy left the clipboard untouched.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(page->findChild<QPushButton *>(button), Qt::LeftButton);
    waitForIdle(*page);
    QCOMPARE(answerer.seenTexts(), QStringList{text});
    const bool copied = text == QStringLiteral("复制完成！");
    QCOMPARE(answerer.seenTitles(), QStringList{copied ? QStringLiteral("结果") : QStringLiteral("提示")});
    const QString clipboard = QApplication::clipboard()->text();
    // Each number of numbers() is 11 digits plus "\r\n", 13 characters, so 3,000,000 numbers copy
    // as 39,000,000 characters.
    if (count == 3)
        QCOMPARE(clipboard, QStringLiteral("13800000000\r\n13800000001\r\n13800000002\r\n"));
    else if (copied)
        QCOMPARE(clipboard.size(), count * 13);
    else
        QCOMPARE(clipboard, QStringLiteral("before"));
    // Copying never empties the list, unlike exporting.
    QCOMPARE((source ? page->m_workbench->sourceModel() : page->m_workbench->targetModel())->getCount(), count);
}

void tst_FormVorn::exportsWriteTheChosenList_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("source");
    QTest::addColumn<QStringList>("files");

    // Files are named after the chosen name plus the count: the 3 target numbers give out_3.txt,
    // the 2 source numbers out_2.txt.
    QTest::newRow("all of the target list") << "exportByALLPB" << false << QStringList{"out_3.txt"};
    QTest::newRow("all of the source list") << "exportByALLPB" << true << QStringList{"out_2.txt"};
    // By seven leading digits: 1380013 twice and 1390000 once, each in a file with its own count.
    QTest::newRow("by seven leading digits") << "exportBySegmentPB" << false
                                             << QStringList{"out_1380013_2.txt", "out_1390000_1.txt"};
    // No file list here: the province files are counted in the slot from the database.
    QTest::newRow("by province") << "exportByRegionPB" << false << QStringList();
    // Batch size 2 splits 3 numbers into a first batch of 2 and a second of 1.
    QTest::newRow("by batch") << "exportByBatchPB" << false << QStringList{"out_第1批_2.txt", "out_第2批_1.txt"};
}

void tst_FormVorn::exportsWriteTheChosenList()
{
    QFETCH(QString, button);
    QFETCH(bool, source);
    QFETCH(QStringList, files);

    QTemporaryDir dir;
    const QStringList target{"13800130001", "13800130002", "13900000003"};
    const QStringList sourceList{"15000000001", "15000000002"};
    const auto page = newPage();
    page->m_workbench->setSourceModel(modelOf(sourceList));
    page->m_workbench->setTargetModel(modelOf(target));
    page->displayStatistics();
    if (source)
        QTest::mouseClick(child<QRadioButton>(*page, "sourceRb"), Qt::LeftButton);

    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(kLibrary);
    // The batch dialog needs a size typed, and the segment and region dialogs are accepted as they
    // open. The plain export opens no dialog before the save dialog.
    if (button == QLatin1String("exportByBatchPB")) {
        answerer.handle([](QWidget *dialog) {
            QTest::keyClicks(dialog->findChild<QLineEdit *>("quatityEdit"), "2");
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
    } else if (button != QLatin1String("exportByALLPB")) {
        // Accepted untouched.
        answerer.handle([](QWidget *dialog) {
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
    }
    answerer.chooseFile(dir.filePath("out.txt"));
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(page->findChild<QPushButton *>(button), Qt::LeftButton);
    waitForIdle(*page);

    QCOMPARE(answerer.seenTexts().last(), QStringLiteral("号码导出完成！"));
    QCOMPARE(answerer.seenTitles().last(), QStringLiteral("结果"));
    if (files.isEmpty()) {
        // One file per province of the segments.
        QStringList provinces;
        for (const QString &number : target) {
            // A number's province is the first entry getCityBySegment() returns for its first
            // seven digits; each distinct province must have exactly one file.
            const QString province = KOVDataBase::getCityBySegment(number.left(7)).value(0);
            if (!provinces.contains(province))
                provinces.append(province);
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), provinces.size());
        for (const QString &province : provinces)
            QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("out_%1_*.txt").arg(province)}).size(), 1);
    } else {
        QStringList written = QDir(dir.path()).entryList(QDir::Files);
        written.sort();
        files.sort();
        QCOMPARE(written, files);
    }
    // The exported list is emptied and shows its web panel; the other list keeps its numbers.
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), source ? 0 : 2);
    QCOMPARE(page->m_workbench->targetModel()->getCount(), source ? 3 : 0);
    QVERIFY((source ? page->m_upWebView : page->m_bottomWebView)->isVisible());
    // The export stores the folder of the chosen file.
    QCOMPARE(KOVDataBase::getExportDir(), QDir(dir.path()).absolutePath());
}

void tst_FormVorn::exportIsNamedAfterTheNameTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("file");
    // The user's extension is kept in the name; only the dialog's ".txt" is taken off before
    // "_3.txt" is added.
    QTest::newRow("an extension of the user's") << "名单.v2" << "名单.v2_3.txt";
    QTest::newRow("an extension of the user's and .txt") << "名单.v2.txt" << "名单.v2_3.txt";
    QTest::newRow("a date") << "backup2026.12.16" << "backup2026.12.16_3.txt";
}

// The files are named after the name typed, only the ".txt" of the dialog's filter taken off.
void tst_FormVorn::exportIsNamedAfterTheNameTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, file);
    QTemporaryDir dir;
    const auto page = newPage();
    page->m_workbench->setTargetModel(modelOf({"13800130001", "13800130002", "13900000003"}));
    DialogAnswerer answerer;
    answerer.chooseFile(dir.filePath(typed));
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(child<QPushButton>(*page, "exportByALLPB"), Qt::LeftButton);
    waitForIdle(*page);
    QCOMPARE(answerer.seenTexts().last(), QStringLiteral("号码导出完成！"));
    // Hidden entries are listed too, so exactly one file is left in dir after writing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{file});
}

void tst_FormVorn::failedExportKeepsTheListAndFreesThePage()
{
    QTemporaryDir dir;
    // A folder holds the export's name: the whole file cannot take it.
    const QString unwritable = dir.filePath("out_3.txt");
    // A folder named out_3.txt, which the export of 3 numbers needs as a file name.
    QVERIFY(QDir().mkdir(unwritable));
    const auto page = newPage();
    page->m_workbench->setSourceModel(modelOf({"15000000001"}));
    page->m_workbench->setTargetModel(modelOf({"13800130001", "13800130002", "13900000003"}));
    page->displayStatistics();
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(kLibrary);
    answerer.chooseFile(dir.filePath("out.txt"));
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("export-failed"));
    QTest::mouseClick(child<QPushButton>(*page, "exportByALLPB"), Qt::LeftButton);
    waitForIdle(*page);
    QCOMPARE(answerer.seenTitles().last(), QStringLiteral("错误"));
    // The error box names the blocked path.
    QVERIFY2(answerer.seenTexts().last().contains(unwritable), qPrintable(answerer.seenTexts().last()));
    // A failed export keeps the list and its counter.
    QCOMPARE(page->m_workbench->targetModel()->getCount(), 3);
    QCOMPARE(child<QLabel>(*page, "destcounterLabel")->text(), QStringLiteral("当前目标号码：3个"));

    // Not busy: the next operation runs.
    QTest::mouseClick(child<QPushButton>(*page, "sort2PB"), Qt::LeftButton);
    waitForIdle(*page);
    // Two answers in all: the save dialog and the error box; the sort shows no box.
    QCOMPARE(answerer.answered(), 2);
    QCOMPARE(page->m_workbench->targetModel()->getCount(), 3);

    // A file of the user's that went beside its name as the export was taken back is named
    // with the failure.
    const QString aside = QStringLiteral("已有文件“out_3.txt”，原来的文件已另存为“out_3 (2).txt”。");
    answerer.pressButton(QDialogButtonBox::Ok);
    // Called directly with a failure text and one note; the box joins them with a line break.
    page->showExported(QStringLiteral("无法写入文件：out_3.txt"), {aside});
    QCOMPARE(answerer.seenTitles().last(), QStringLiteral("错误"));
    QCOMPARE(answerer.seenTexts().last(), QStringLiteral("无法写入文件：out_3.txt\n") + aside);
}

void tst_FormVorn::exportsKeepTheUsersFiles()
{
    // The user's files beside the exports: under a carrier's and an occurrence count's name
    // without a count, which exports once wrote first, and under a final name.
    QTemporaryDir dir;
    const QStringList userFiles{"keep_移动.txt", "keep_虚拟.txt", "keep2_出现1次.txt", "keep2_出现1次_1.txt"};
    QMap<QString, QByteArray> sums;
    for (const QString &name : userFiles) {
        FileTest::writeText(dir.filePath(name), "the user's " + name.toUtf8() + "\r\n");
        // Checksums are taken before any export and compared at the end, so any change to a user's
        // file fails the test.
        sums.insert(name, md5Of(dir.filePath(name)));
    }
    const auto page = newPage();
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(kLibrary);

    // A list without numbers of virtual operators, by carrier.
    page->m_workbench->setTargetModel(modelOf({"13800130001", "13800130002", "13900000003", "13000000005"}));
    answerer.chooseFile(dir.filePath("keep.txt"));
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(child<QPushButton>(*page, "exportByCorpPB"), Qt::LeftButton);
    waitForIdle(*page);
    QCOMPARE(answerer.seenTexts().last(), QStringLiteral("号码导出完成！"));

    // By occurrences: the final name of the numbers found once is taken.
    page->m_workbench->setTargetModel(modelOf({"13800130001", "13800130001", "13900000003"}));
    answerer.chooseFile(dir.filePath("keep2.txt"));
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("exported-renamed"));
    QTest::mouseClick(child<QPushButton>(*page, "exportByTimesPB"), Qt::LeftButton);
    waitForIdle(*page);
    QCOMPARE(answerer.seenTitles().last(), QStringLiteral("结果"));
    QCOMPARE(answerer.seenTexts().last(),
             QStringLiteral("号码导出完成！\n已有文件“keep2_出现1次_1.txt”，号码已另存为“keep2_出现1次_1 (2).txt”。"));

    for (const QString &name : userFiles)
        QCOMPARE(md5Of(dir.filePath(name)), sums.value(name));
    // The folder ends with the user's four files and the four exports, nothing more.
    QStringList expected = userFiles
        + QStringList{"keep_移动_3.txt", "keep_联通_1.txt", "keep2_出现1次_1 (2).txt", "keep2_出现2次_1.txt"};
    expected.sort();
    QStringList written = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    written.sort();
    QCOMPARE(written, expected);
    QCOMPARE(FileTest::content(dir.filePath("keep_移动_3.txt")),
             FileTest::lines({"13800130001", "13800130002", "13900000003"}));
    QCOMPARE(FileTest::content(dir.filePath("keep_联通_1.txt")), FileTest::lines({"13000000005"}));
    QCOMPARE(FileTest::content(dir.filePath("keep2_出现1次_1 (2).txt")), FileTest::lines({"13900000003"}));
    QCOMPARE(FileTest::content(dir.filePath("keep2_出现2次_1.txt")), FileTest::lines({"13800130001"}));
}

void tst_FormVorn::importNamesTheFilesThatGaveNoNumber()
{
    QTemporaryDir dir;
    const QString numbersFile = dir.filePath("a.txt");
    writeNumbers(numbersFile, 13900000000, 2);
    const QString missing = dir.filePath("gone.txt");
    const QString empty = dir.filePath("empty.txt");
    FileTest::writeText(empty, QByteArray());
    // UTF-16 without a byte-order mark, as some editors save it.
    const QString wide = dir.filePath("wide.txt");
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QString::number(15900000000LL + i) + QStringLiteral("\r\n");
    // The QString's UTF-16 code units are written as raw bytes, two per character, with no
    // byte-order mark in front.
    FileTest::writeText(wide, QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
    const auto page = newPage();
    fill(*page, 10, 0);

    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(kLibrary);
    QList<QMessageBox::Icon> icons;
    collectIcons(answerer, icons);
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("import-incomplete"));
    // Called directly with four paths: a readable number file, a missing file, an empty file and
    // the wide file.
    page->onFileDnD({numbersFile, missing, empty, wide});
    waitForIdle(*page);

    // 10 held + 2 + 1,000 from the wide file = 1,012. The box counts the 1,002 imported, names the
    // missing file as unreadable and the empty one as having no numbers.
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 1012);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("提示")});
    QCOMPARE(answerer.seenTexts(),
             QStringList{QStringLiteral("共导入号码1002个。\n以下文件无法读取：\n%1\n以下文件中没有号码：\n%2")
                             .arg(QDir::toNativeSeparators(missing), QDir::toNativeSeparators(empty))});
    // Exactly one box, and it is a warning.
    QCOMPARE(icons, QList<QMessageBox::Icon>{QMessageBox::Warning});

    // Files that all gave numbers bring no message.
    page->onFileDnD({numbersFile, wide});
    waitForIdle(*page);
    // 1,012 + 1,002 = 2,014; with no file failing no box opens, so answered() stays 1.
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), 2014);
    QCOMPARE(answerer.answered(), 1);
}

void tst_FormVorn::blackListWithoutNumbersIsNamed()
{
    QTemporaryDir dir;
    const QString blackList = dir.filePath("黑名单.txt");
    FileTest::writeText(blackList, "no numbers here\r\n");
    const QStringList list{"13800000001", "13800000002"};
    const auto page = newPage();
    page->m_workbench->setTargetModel(modelOf(list));
    DialogAnswerer answerer;
    answerer.chooseFile(blackList);
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(child<QPushButton>(*page, "blacklist2PB"), Qt::LeftButton);
    waitForIdle(*page);
    // Told once the filter has ended: nothing was removed.
    QCOMPARE(answerer.seenTitles(), (QStringList{QStringLiteral("导入文件"), QStringLiteral("提示")}));
    // The filter imported 0 numbers, and the box names the file in native separators.
    QCOMPARE(answerer.seenTexts().last(),
             QStringLiteral("共导入号码0个。\n以下文件中没有号码：\n") + QDir::toNativeSeparators(blackList));
    // Nothing was removed from the target list.
    QCOMPARE(numbersOf(page->m_workbench->targetModel()), list);
}

void tst_FormVorn::extractionReadsFilesOrTheClipboard_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("added");

    // The text file holds two numbers inside words and the clipboard one; an empty choice means
    // the dialog is rejected.
    QTest::newRow("from a file") << "fromFileRB" << 2;
    QTest::newRow("from the clipboard") << "fromPasteRB" << 1;
    QTest::newRow("cancelled") << "" << 0;
}

void tst_FormVorn::extractionReadsFilesOrTheClipboard()
{
    QFETCH(QString, choice);
    QFETCH(int, added);

    QTemporaryDir dir;
    const QString text = dir.filePath("文本.txt");
    FileTest::writeText(text, "call 13800138000 or 13900139000 today\r\n");
    QApplication::clipboard()->setText(QStringLiteral("电话：15000000001。"));
    const auto page = newPage();
    DialogAnswerer answerer;
    if (choice.isEmpty()) {
        answerer.reject();
    } else {
        answerer.handle([&choice](QWidget *dialog) {
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(choice), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        // The file dialog that follows the file choice gets the text file; with the clipboard
        // choice no file dialog opens and the answer is not used.
        answerer.chooseFile(text);
    }
    // buildFromExtract() takes over a held ticket. Its first dialog's title is checked even when
    // the dialog is rejected.
    WorkbenchTicket ticket = page->m_workbench->take();
    QVERIFY(ticket);
    page->buildFromExtract(std::move(ticket));
    QCOMPARE(answerer.seenTitles().value(0), QStringLiteral("提取号码"));
    waitForIdle(*page);
    // The source list started empty, so its count is what the extraction added.
    QCOMPARE(page->m_workbench->sourceModel()->getCount(), added);
}

KOV_WIDGET_TEST_MAIN(tst_FormVorn)
#include "tst_FormVorn.moc"
