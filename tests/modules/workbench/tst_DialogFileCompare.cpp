/*
 * Exercises DialogFileCompare from start to finish against a test database and temporary folders.
 * It covers choosing files through the dialog's buttons, the checks made before a comparison, and
 * the result files and list after two-file, three-file and integration runs. It also covers the
 * progress formulas, the capacity check, results that cannot be written, inputs that cannot be
 * read or hold no number, refusals while a task runs, and handing selected results on through
 * joinSource. DialogAnswerer answers each file dialog and message box the dialog opens and records
 * their titles and texts. One test relaunches this executable with --child, so that
 * killedComparison dies partway through writing its results.
 */
#include <workbench/DialogFileCompare_p.h>

#include <core/engine/FileCompare.h>
#include <core/engine/NumberListModel.h>
#include <database/KOVDataBase.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <PlatformKeys.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMovie>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

#include <unistd.h>

namespace {

// Name handed to Screenshot::save and DialogAnswerer::setScreenshotLibrary for the captures this
// file takes.
const QString kLibrary = QStringLiteral("KOVVorn");
// Expected box texts, compared whole. kBusy answers a task button pressed while a task runs, and
// kWaitToClose answers close() or Escape in that time. kOverload answers a capacity check that
// fails, and kCompared a finished comparison.
const QString kBusy = QStringLiteral("当前任务暂未结束，请等待当前任务结束后再执行下一操作");
const QString kWaitToClose = QStringLiteral("任务很快结束，请等待任务结束后再关闭本窗口！");
const QString kOverload = QStringLiteral("您要处理的号码已经超过系统处理能力!");
const QString kCompared = QStringLiteral("文件比对完成。");

template <typename Widget>
Widget *child(const DialogFileCompare &dialog, const char *name)
{
    // Looks a widget up by its object name; findChild yields null when no child of that type and
    // name exists.
    return dialog.findChild<Widget *>(QLatin1String(name));
}

QStringList items(const QListWidget *list)
{
    // Collects item texts in row order, so comparisons with expected path lists are
    // order-sensitive.
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

QStringList sortedLines(const QString &path)
{
    // Splits on CRLF and drops empty pieces, so a trailing line end adds no entry. Sorting makes
    // the check independent of the order in which the worker wrote the numbers.
    QStringList lines = QString::fromLatin1(FileTest::content(path)).split(QStringLiteral("\r\n"),
                                                                           Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// Takes the first seven digits as the segment and the rest as that segment's only suffix;
// 13800000001 gives 1380000 and 0001. The caller owns the returned model.
NumberListModel *modelOf(const QStringList &numbers)
{
    QStringList segments;
    QList<QStringList> suffixes;
    for (const QString &number : numbers) {
        segments.append(number.left(7));
        suffixes.append(QStringList{number.mid(7)});
    }
    auto *model = new NumberListModel;
    model->setNumberList(segments, suffixes);
    return model;
}

// The child of userFileThatCannotReturnIsNamedInTheMessage(): compares the numbers of x.txt and
// y.txt into two files in the folder of arguments [result folder, x.txt, y.txt], and is killed
// once the intersection has its name, while the remainder is written.
int killedComparison(const QStringList &arguments)
{
    // These are the same numbers that initTestCase writes to x.txt and y.txt, so the killed run
    // produces the same results as the dialog would.
    std::unique_ptr<NumberListModel> x(modelOf({"13800000001", "13800000002", "13800000003"}));
    std::unique_ptr<NumberListModel> y(modelOf({"13800000002", "13800000003", "13900000004"}));
    // arguments.mid(1) leaves the two input paths; the result folder is set separately below.
    FileCompare worker(arguments.mid(1), FileCompareIntoTwoFiles);
    worker.setModel({x.get(), y.get()});
    worker.setExportDir(arguments.value(0));
    // The intersection's progress ends at 20.
    QObject::connect(
        &worker, &FileCompare::progressUpdated, &worker,
        [](int value) {
            // SIGKILL leaves no chance to tidy up, so whatever the worker has written stays on
            // disk, and the parent sees a crash exit. The direct connection runs this in the
            // emitting thread at the moment of emission, not later through the event loop.
            if (value > 20)
                ::kill(::getpid(), SIGKILL);
        },
        Qt::DirectConnection);
    worker.start();
    // Returning 0 is reached only if progress never passed 20.
    TestBound::waitForThread(worker, QStringLiteral("the comparison"));
    return 0;
}

} // namespace

class tst_DialogFileCompare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void startsIdleWithTheResultFolder_data();
    void startsIdleWithTheResultFolder();
    void fileChoicesStoreTheirFolders();
    void compareFilesAreChecked_data();
    void compareFilesAreChecked();
    void comparisonListsItsResults_data();
    void comparisonListsItsResults();
    void heldEnterComparesOnceAndItsBoxWaitsForTheNextPress();
    void integrationJoinsEveryListedFile();
    void importSharesFollowFileSizes_data();
    void importSharesFollowFileSizes();
    void progressFormulas();
    void capacityCheck_data();
    void capacityCheck();
    void unwritableResultEndsInErrorBox();
    void unwritableSecondResultKeepsTheUsersFirst();
    void userFileThatCannotReturnIsNamedInTheMessage();
    void unreadFilesAreNamedAndTheTaskGoesOn();
    void busyDialogRefusesTasksAndClosing();
    void joinHandsSelectedResultsToThePage_data();
    void joinHandsSelectedResultsToThePage();
    void destructionWritesItsLine();
    void filledDialogScreenshot();

private:
    // Every dialog is shown at once, since visibility checks, focus and key events need a visible
    // widget.
    std::unique_ptr<DialogFileCompare> newDialog();
    // A dialog with x.txt and y.txt chosen to be compared.
    std::unique_ptr<DialogFileCompare> newComparisonOfXAndY();
    // Chooses path through the button's file dialog.
    static void choose(DialogFileCompare &dialog, const char *button, const QString &path);
    // Inputs live in m_inputs for the whole run; results go to the folder that init() made for the
    // current test.
    QString input(const QString &name) const { return m_inputs.filePath(name); }
    QString result(const QString &name) const { return m_results->filePath(name); }

    // The database must be open, because the dialog reads and stores its export and import folders
    // there.
    DbTestFixture m_db;
    QTemporaryDir m_inputs;
    // Held by pointer so that init() can replace it with an empty folder before each test. The
    // replaced QTemporaryDir removes its folder when destroyed.
    std::unique_ptr<QTemporaryDir> m_results;
};

void tst_DialogFileCompare::initTestCase()
{
    QVERIFY(m_db.isOpen());
    // CRLF line ends, which sortedLines splits on. x and y share 13800000002 and 13800000003;
    // their remainders are 13800000001 and 13900000004.
    FileTest::writeText(input(QStringLiteral("x.txt")), "13800000001\r\n13800000002\r\n13800000003\r\n");
    FileTest::writeText(input(QStringLiteral("y.txt")), "13800000002\r\n13800000003\r\n13900000004\r\n");
}

void tst_DialogFileCompare::init()
{
    m_results = std::make_unique<QTemporaryDir>();
    // The dialog takes its result folder from this stored value when built, so each new dialog
    // writes into this test's folder.
    QVERIFY(KOVDataBase::updateExportDir(m_results->path()));
}

std::unique_ptr<DialogFileCompare> tst_DialogFileCompare::newDialog()
{
    auto dialog = std::make_unique<DialogFileCompare>();
    dialog->show();
    return dialog;
}

std::unique_ptr<DialogFileCompare> tst_DialogFileCompare::newComparisonOfXAndY()
{
    auto dialog = newDialog();
    choose(*dialog, "primaryPB", input(QStringLiteral("x.txt")));
    choose(*dialog, "augPB", input(QStringLiteral("y.txt")));
    return dialog;
}

void tst_DialogFileCompare::choose(DialogFileCompare &dialog, const char *button, const QString &path)
{
    // The answer is queued before the click, because the file dialog is modal and the click
    // returns only once it has been answered. answered() == 1 confirms that exactly one dialog
    // came.
    DialogAnswerer answerer;
    answerer.chooseFile(path);
    QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
    QCOMPARE(answerer.answered(), 1);
}

void tst_DialogFileCompare::startsIdleWithTheResultFolder_data()
{
    QTest::addColumn<bool>("stored");

    QTest::newRow("stored export folder") << true;
    QTest::newRow("desktop") << false;
}

void tst_DialogFileCompare::startsIdleWithTheResultFolder()
{
    QFETCH(bool, stored);

    // Storing an empty path clears the stored folder, so the dialog falls back as the comment
    // below says.
    if (!stored)
        QVERIFY(KOVDataBase::updateExportDir(QString()));
    const auto dialog = newDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("文件处理"));
    QCOMPARE(dialog->size(), QSize(726, 500));
    QVERIFY(dialog->m_idle);
    // Without a stored folder: the desktop folder, or the home folder when there is none.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QCOMPARE(child<QLineEdit>(*dialog, "exportDirEdit")->text(),
             stored ? m_results->path() : QFileInfo(desktop).isDir() ? desktop : QDir::homePath());
    for (const char *edit : {"exportDirEdit", "primaryEdit", "augEdit"})
        QVERIFY2(child<QLineEdit>(*dialog, edit)->isReadOnly(), edit);
    QVERIFY(!child<QLabel>(*dialog, "lblProgress")->isVisible());
    // The busy animation runs from the start even though its label stays hidden while idle.
    QCOMPARE(dialog->m_workingMovie->state(), QMovie::Running);
    QProgressBar *bar = child<QProgressBar>(*dialog, "progressBar");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(dialog->m_emptyModel->getCount(), 0);
}

void tst_DialogFileCompare::fileChoicesStoreTheirFolders()
{
    const auto dialog = newDialog();
    // Clearing the import folder first shows that choosing x.txt is what stores its folder.
    QVERIFY(KOVDataBase::updateImportDir(QString()));
    choose(*dialog, "primaryPB", input(QStringLiteral("x.txt")));
    QCOMPARE(child<QLineEdit>(*dialog, "primaryEdit")->text(), input(QStringLiteral("x.txt")));
    QCOMPARE(KOVDataBase::getImportDir(), m_inputs.path());
    choose(*dialog, "augPB", input(QStringLiteral("y.txt")));
    QCOMPARE(child<QLineEdit>(*dialog, "augEdit")->text(), input(QStringLiteral("y.txt")));

    // No duplicate check: the same file twice is listed twice.
    choose(*dialog, "addFilePB", input(QStringLiteral("x.txt")));
    choose(*dialog, "addFilePB", input(QStringLiteral("x.txt")));
    QListWidget *files = child<QListWidget>(*dialog, "listWidget1");
    QCOMPARE(items(files), QStringList({input(QStringLiteral("x.txt")), input(QStringLiteral("x.txt"))}));
    // Selecting the second row and pressing delete must leave one entry.
    files->item(1)->setSelected(true);
    QTest::mouseClick(child<QPushButton>(*dialog, "delFilePB"), Qt::LeftButton);
    QCOMPARE(files->count(), 1);

    QTemporaryDir other;
    // setDirPB's dialog is answered with a folder path, which is both shown and stored in the
    // database.
    choose(*dialog, "setDirPB", other.path());
    QCOMPARE(child<QLineEdit>(*dialog, "exportDirEdit")->text(), other.path());
    QCOMPARE(KOVDataBase::getExportDir(), other.path());
}

void tst_DialogFileCompare::compareFilesAreChecked_data()
{
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("auxiliary");
    QTest::addColumn<QString>("message");

    QTest::newRow("same file twice") << "x.txt" << "x.txt" << "要比较的文件必须是不同的文件!";
    QTest::newRow("no primary file") << "" << "y.txt" << "要比较的文件不能为空!";
    QTest::newRow("no auxiliary file") << "x.txt" << "" << "要比较的文件不能为空!";
}

void tst_DialogFileCompare::compareFilesAreChecked()
{
    QFETCH(QString, primary);
    QFETCH(QString, auxiliary);
    QFETCH(QString, message);

    const auto dialog = newDialog();
    if (!primary.isEmpty())
        choose(*dialog, "primaryPB", input(primary));
    if (!auxiliary.isEmpty())
        choose(*dialog, "augPB", input(auxiliary));
    DialogAnswerer answerer;
    // With bad inputs, only the 提示 box opens; no task starts and no files are written, as the
    // checks below confirm.
    QTest::mouseClick(child<QPushButton>(*dialog, "export2PB"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("提示")});
    QCOMPARE(answerer.seenTexts(), QStringList{message});
    QVERIFY(dialog->m_idle);
    QVERIFY(dialog->m_files.isEmpty());
    QCOMPARE(child<QListWidget>(*dialog, "listWidget2")->count(), 0);
    QVERIFY(QDir(m_results->path()).isEmpty());
}

void tst_DialogFileCompare::comparisonListsItsResults_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QList<QStringList>>("contents");

    // In two-file mode the remainders of both sides share one file: the intersection holds 2 and
    // 3, the remainder holds 1 and 4.
    const QStringList two{"x_y_交集_.txt", "x_y_去除交集_.txt"};
    const QList<QStringList> twoContents{{"13800000002", "13800000003"}, {"13800000001", "13900000004"}};
    QTest::newRow("two files") << "export2PB" << false << two << twoContents;
    // Enter on the focused button presses it as a click does.
    QTest::newRow("two files, Enter") << "export2PB" << true << two << twoContents;
    // Three-file mode splits the remainder by source: x keeps 13800000001 and y keeps 13900000004.
    QTest::newRow("three files") << "export3PB" << false
                                 << QStringList{"x_y_交集_.txt", "x_去除交集_.txt", "y_去除交集_.txt"}
                                 << QList<QStringList>{{"13800000002", "13800000003"},
                                                       {"13800000001"},
                                                       {"13900000004"}};
}

void tst_DialogFileCompare::comparisonListsItsResults()
{
    QFETCH(QString, button);
    QFETCH(bool, byEnter);
    QFETCH(QStringList, results);
    QFETCH(QList<QStringList>, contents);

    const auto dialog = newComparisonOfXAndY();
    QStringList listed;
    for (const QString &name : results)
        listed.append(result(name));
    QPushButton *compare = child<QPushButton>(*dialog, qPrintable(button));
    const auto press = [compare, byEnter] {
        if (!byEnter) {
            QTest::mouseClick(compare, Qt::LeftButton);
            return;
        }
        // The button must hold focus for Return to press it.
        compare->setFocus(Qt::TabFocusReason);
        QTest::keyClick(compare, Qt::Key_Return);
    };

    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(kLibrary);
    // Presses Ok on the result box and saves a screenshot of it as "compared".
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("compared"));
    press();
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("结果")});
    QCOMPARE(answerer.seenTexts(), QStringList{kCompared});
    QListWidget *resultList = child<QListWidget>(*dialog, "listWidget2");
    QCOMPARE(items(resultList), listed);
    for (int i = 0; i < listed.size(); ++i)
        QCOMPARE(sortedLines(listed.at(i)), contents.at(i));
    QVERIFY(dialog->m_idle);
    // After completion the models are released, the worker is cleared, the bar returns to 0 and
    // the progress label hides again.
    QVERIFY(dialog->m_models.isEmpty());
    QVERIFY(!dialog->m_worker);
    QCOMPARE(child<QProgressBar>(*dialog, "progressBar")->value(), 0);
    QVERIFY(!child<QLabel>(*dialog, "lblProgress")->isVisible());

    // Results of several runs accumulate.
    press();
    // The list grows by the same two or three paths, so earlier entries are never cleared by a new
    // run.
    QCOMPARE(items(resultList), listed + listed);
}

// Enter held for some 2 s on the focused button, as the windowing system sends it, with repeats
// it did not mark (X11's pairs whose press came late): one comparison, and its box "结果" stays
// through the repeats until Enter is released and pressed again.
void tst_DialogFileCompare::heldEnterComparesOnceAndItsBoxWaitsForTheNextPress()
{
    const auto dialog = newComparisonOfXAndY();
    QPushButton *compare = child<QPushButton>(*dialog, "export2PB");
    bool stayed = false;
    bool closedByThePress = false;
    DialogAnswerer answerer;
    answerer.handle([&](QWidget *box) {
        // Unmarked repeats come first, then marked ones; the box must survive all 25 before the
        // release.
        PlatformKeys::repeat(box, Qt::Key_Return, 20, PlatformKeys::Repeats::Unmarked);
        PlatformKeys::repeat(box, Qt::Key_Return, 5, PlatformKeys::Repeats::Marked);
        stayed = box->isVisible();
        PlatformKeys::release(box, Qt::Key_Return);
        PlatformKeys::click(box, Qt::Key_Return);
        closedByThePress = !box->isVisible();
        // Rejecting keeps the modal loop from blocking the test when the fresh press failed to
        // close the box.
        if (!closedByThePress)
            static_cast<QDialog *>(box)->reject();
    });
    compare->setFocus(Qt::TabFocusReason);
    PlatformKeys::press(compare, Qt::Key_Return);
    // The repeats arrive on the button while the result box is open; one 结果 title and two list
    // items show that only one comparison ran.
    PlatformKeys::repeat(compare, Qt::Key_Return, 25, PlatformKeys::Repeats::Unmarked);
    PlatformKeys::release(compare, Qt::Key_Return);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("结果")});
    QCOMPARE(items(child<QListWidget>(*dialog, "listWidget2")),
             (QStringList{result("x_y_交集_.txt"), result("x_y_去除交集_.txt")}));
    QVERIFY(stayed);
    QVERIFY(closedByThePress);
}

void tst_DialogFileCompare::integrationJoinsEveryListedFile()
{
    const auto dialog = newDialog();
    choose(*dialog, "addFilePB", input(QStringLiteral("x.txt")));
    choose(*dialog, "addFilePB", input(QStringLiteral("y.txt")));
    DialogAnswerer answerer;
    // Integration joins every listed file into 整合后文件.txt without removing duplicates, so the two
    // shared numbers appear twice.
    QTest::mouseClick(child<QPushButton>(*dialog, "integrationPB"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("结果")});
    QCOMPARE(answerer.seenTexts(), QStringList{QStringLiteral("文件整合完成！")});
    const QString joined = result(QStringLiteral("整合后文件.txt"));
    QCOMPARE(items(child<QListWidget>(*dialog, "listWidget2")), QStringList{joined});
    QCOMPARE(sortedLines(joined), QStringList({"13800000001", "13800000002", "13800000002", "13800000003",
                                               "13800000003", "13900000004"}));
    QVERIFY(dialog->m_idle);

    // Without files there is nothing to do, and nothing is said.
    child<QListWidget>(*dialog, "listWidget1")->clear();
    QTest::mouseClick(child<QPushButton>(*dialog, "integrationPB"), Qt::LeftButton);
    // With an empty list no box opens, so the count stays at the one from the first run.
    QCOMPARE(answerer.answered(), 1);
    QVERIFY(dialog->m_idle);
}

void tst_DialogFileCompare::importSharesFollowFileSizes_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QList<int>>("shares");

    // The two imports share 60 points in proportion to the file sizes: 1 of 3 bytes gives 60 * 1 /
    // 3 = 20, and 2 of 3 bytes gives 40.
    QTest::newRow("1 and 2 bytes") << QByteArray("1") << QByteArray("12") << QList<int>{20, 40};
    // 60 * 1 / 7 = 8.57 and 60 * 6 / 7 = 51.4 are truncated to 8 and 51, so the imports end at 59,
    // not 60.
    QTest::newRow("1 and 6 bytes") << QByteArray("1") << QByteArray("123456") << QList<int>{8, 51};
    // With no bytes to weigh, the 60 points are split evenly.
    QTest::newRow("two empty files") << QByteArray() << QByteArray() << QList<int>{30, 30};
}

void tst_DialogFileCompare::importSharesFollowFileSizes()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QList<int>, shares);

    QTemporaryDir dir;
    FileTest::writeText(dir.filePath(QStringLiteral("a.txt")), first);
    FileTest::writeText(dir.filePath(QStringLiteral("b.txt")), second);
    const auto dialog = newDialog();
    choose(*dialog, "primaryPB", dir.filePath(QStringLiteral("a.txt")));
    choose(*dialog, "augPB", dir.filePath(QStringLiteral("b.txt")));
    QSignalSpy values(child<QProgressBar>(*dialog, "progressBar"), &QProgressBar::valueChanged);

    DialogAnswerer answerer;
    // The files hold "1" and "12", which are no numbers, so a 提示 box names them before the
    // comparison finishes with 结果.
    QTest::mouseClick(child<QPushButton>(*dialog, "export2PB"), Qt::LeftButton);
    // The files hold no number: they are named before the comparison goes on.
    QCOMPARE(answerer.seenTitles(), (QStringList{QStringLiteral("提示"), QStringLiteral("结果")}));
    QCOMPARE(answerer.seenTexts().last(), kCompared);
    QCOMPARE(dialog->m_fileShares, shares);
    QList<int> shown;
    for (const QList<QVariant> &value : qAsConst(values))
        shown.append(value.at(0).toInt());
    // Each import ends on its share, the comparison on 100, the completion on 0.
    QVERIFY2(shown.contains(shares.at(0)), qPrintable(QString::number(shown.size())));
    // The second import ends at the sum of both shares.
    QVERIFY(shown.contains(shares.at(0) + shares.at(1)));
    QVERIFY(shown.contains(100));
    QCOMPARE(shown.last(), 0);
    for (int value : qAsConst(shown))
        QVERIFY(value >= 0 && value <= 100);
}

void tst_DialogFileCompare::progressFormulas()
{
    // The bar ignores values outside 0 to 100, so each step is compared with its formula.
    const auto dialog = newDialog();
    QProgressBar *bar = child<QProgressBar>(*dialog, "progressBar");
    // The shares are set directly so each formula can be checked in isolation: fetch progress is
    // the shares of files already built plus the current file's share times value over maximum.
    dialog->m_fileShares = {8, 51};
    dialog->m_baseShare = 60;
    dialog->m_compareShare = 40;
    dialog->m_builtCount = 0;
    dialog->onFetchFileProgressMaxUpdated(100);
    dialog->onFetchFileProgressUpdated(50);
    // File 0: 8 * 50 / 100 = 4; a maximum of 1 and a value of 1 then gives the full 8.
    QCOMPARE(bar->value(), 4);
    dialog->onFetchFileProgressMaxUpdated(1);
    dialog->onFetchFileProgressUpdated(1);
    QCOMPARE(bar->value(), 8);
    dialog->m_builtCount = 1;
    dialog->onFetchFileProgressMaxUpdated(100);
    dialog->onFetchFileProgressUpdated(50);
    // File 1 adds to the 8 already built: 8 + 51 * 50 / 100 = 8 + 25 = 33, with the half
    // truncated; its end is 8 + 51 = 59.
    QCOMPARE(bar->value(), 33);
    dialog->onFetchFileProgressMaxUpdated(1);
    dialog->onFetchFileProgressUpdated(1);
    QCOMPARE(bar->value(), 59);
    dialog->onCompareFileProgressMaxUpdated(100);
    dialog->onCompareProgressUpdated(0);
    // Comparison progress is base plus compareShare times value over maximum: 60 + 40 * 0 / 100 =
    // 60, then 80 at 50 and 100 at 100.
    QCOMPARE(bar->value(), 60);
    dialog->onCompareProgressUpdated(50);
    QCOMPARE(bar->value(), 80);
    dialog->onCompareProgressUpdated(100);
    QCOMPARE(bar->value(), 100);

    dialog->m_baseShare = 70;
    dialog->m_integrateShare = 30;
    dialog->onImportFileProgressMaxUpdated(100);
    dialog->onImportFileProgressUpdated(50);
    // Import progress scales by the base share alone: 70 * 50 / 100 = 35.
    QCOMPARE(bar->value(), 35);
    dialog->onIntegrateFileProgressMaxUpdated(100);
    dialog->onIntegrateProgressUpdated(50);
    // Integration adds to the base: 70 + 30 * 50 / 100 = 85.
    QCOMPARE(bar->value(), 85);

    // A maximum of 0 is never divided by.
    for (auto max : {&DialogFileCompare::onFetchFileProgressMaxUpdated,
                     &DialogFileCompare::onImportFileProgressMaxUpdated,
                     &DialogFileCompare::onCompareFileProgressMaxUpdated,
                     &DialogFileCompare::onIntegrateFileProgressMaxUpdated})
        (dialog.get()->*max)(0);
    dialog->onFetchFileProgressUpdated(5);
    dialog->onImportFileProgressUpdated(5);
    dialog->onCompareProgressUpdated(5);
    dialog->onIntegrateProgressUpdated(5);
    // With every maximum at 0, the later values leave the bar where it was, at 85.
    QCOMPARE(bar->value(), 85);
}

void tst_DialogFileCompare::capacityCheck_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("accepted");

    // The two rows are one byte apart and fall on either side of the limit at a page load of 1499.
    QTest::newRow("1499 + 1 unit") << qint64(260095) << true;
    QTest::newRow("1499 + 2 units") << qint64(260096) << false;
}

void tst_DialogFileCompare::capacityCheck()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, accepted);

    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("a.txt"));
    const QString second = dir.filePath(QStringLiteral("b.txt"));
    for (const QString &path : {first, second}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The total is split across the two files, for example 260095 as 130047 plus 130048.
        // resize gives each file its size without writing any content.
        QVERIFY(file.resize(path == first ? bytes / 2 : bytes - bytes / 2));
    }
    const auto dialog = newDialog();
    dialog->setPageLoad(1499);
    if (accepted) {
        DialogAnswerer answerer;
        // The accepted row calls the check directly and expects no box. The refused row goes
        // through the button, so it can also show that no task starts.
        QVERIFY(dialog->checkCurrentSystemAvailable({first, second}));
        QCOMPARE(answerer.answered(), 0);
        return;
    }
    choose(*dialog, "primaryPB", first);
    choose(*dialog, "augPB", second);
    DialogAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(*dialog, "export2PB"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("提示")});
    QCOMPARE(answerer.seenTexts(), QStringList{kOverload});
    QVERIFY(dialog->m_idle);
    QVERIFY(dialog->m_models.isEmpty());
    QVERIFY(!child<QLabel>(*dialog, "lblProgress")->isVisible());
}

void tst_DialogFileCompare::unwritableResultEndsInErrorBox()
{
    // A folder holds the result's name: the whole file cannot take it.
    const QString common = result(QStringLiteral("x_y_交集_.txt"));
    // A folder at the result's path makes writing the intersection fail.
    QVERIFY(QDir().mkdir(common));
    const auto dialog = newComparisonOfXAndY();

    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(kLibrary);
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("unwritable"));
    QTest::mouseClick(child<QPushButton>(*dialog, "export2PB"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("错误")});
    QVERIFY2(answerer.seenTexts().value(0).contains(QStringLiteral("x_y_交集_.txt")),
             qPrintable(answerer.seenTexts().value(0)));
    QVERIFY(dialog->m_idle);
    QVERIFY(dialog->m_models.isEmpty());
    QCOMPARE(child<QListWidget>(*dialog, "listWidget2")->count(), 0);

    // The unfinished result is not left behind; once the name is free, the next comparison
    // runs as usual.
    QCOMPARE(QDir(m_results->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("x_y_交集_.txt")});
    QVERIFY(QDir().rmdir(common));
    QTest::mouseClick(child<QPushButton>(*dialog, "export2PB"), Qt::LeftButton);
    // The second recorded text belongs to the retried comparison.
    QCOMPARE(answerer.seenTexts().value(1), kCompared);
    QCOMPARE(child<QListWidget>(*dialog, "listWidget2")->count(), 2);
}

void tst_DialogFileCompare::unwritableSecondResultKeepsTheUsersFirst()
{
    // The user's file under the first result's name, a folder under the second's: the failed
    // comparison names the second and leaves the user's file as it was.
    const QString common = result(QStringLiteral("x_y_交集_.txt"));
    const QString rest = result(QStringLiteral("x_y_去除交集_.txt"));
    FileTest::writeText(common, "the user's");
    // The user's file sits at the first result's name and a folder at the second's.
    QVERIFY(QDir().mkdir(rest));
    const auto dialog = newComparisonOfXAndY();

    DialogAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(*dialog, "export2PB"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("错误")});
    // The message names the path that could not be written, in native separators.
    QCOMPARE(answerer.seenTexts(), QStringList{QStringLiteral("无法写入文件：") + QDir::toNativeSeparators(rest)});
    QCOMPARE(child<QListWidget>(*dialog, "listWidget2")->count(), 0);
    QCOMPARE(FileTest::content(common), QByteArray("the user's"));
    // Nothing besides the user's file and the blocking folder is left in the folder.
    QCOMPARE(QDir(m_results->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("x_y_交集_.txt"), QStringLiteral("x_y_去除交集_.txt")}));
}

void tst_DialogFileCompare::userFileThatCannotReturnIsNamedInTheMessage()
{
    // A comparison was killed once its intersection had replaced the user's file, and the user
    // has saved another file under that name since. The next comparison into the folder takes
    // the killed one back: the user's file goes beside the name, and the message says where.
    const QString common = result(QStringLiteral("x_y_交集_.txt"));
    FileTest::writeText(common, "the user's");
    QProcess killed;
    killed.setProcessChannelMode(QProcess::ForwardedChannels);
    // The arguments after --child are the result folder and the two inputs, in the order
    // killedComparison reads them.
    killed.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--child"), m_results->path(), input(QStringLiteral("x.txt")), input(QStringLiteral("y.txt"))});
    QVERIFY(TestBound::waitForProcess(killed, QStringLiteral("the killed comparison")));
    // A crash exit confirms that the child died by SIGKILL and did not finish the comparison.
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    // Whatever the killed run left at the name is replaced by a file the user saved afterwards.
    QVERIFY(QFile::remove(common));
    FileTest::writeText(common, "the user's since");

    const auto dialog = newComparisonOfXAndY();
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(kLibrary);
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("moved-aside"));
    QTest::mouseClick(child<QPushButton>(*dialog, "export2PB"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("结果")});
    QCOMPARE(answerer.seenTexts(),
             QStringList{kCompared + QStringLiteral("\n已有文件“x_y_交集_.txt”，原来的文件已另存为“x_y_交集_ (2).txt”。")});
    // The content the user had before the killed run is found under " (2)", and the name itself
    // now holds the new intersection.
    QCOMPARE(FileTest::content(result(QStringLiteral("x_y_交集_ (2).txt"))), QByteArray("the user's"));
    QCOMPARE(sortedLines(common), QStringList({"13800000002", "13800000003"}));
    QCOMPARE(QDir(m_results->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("x_y_交集_ (2).txt"), QStringLiteral("x_y_交集_.txt"),
                          QStringLiteral("x_y_去除交集_.txt")}));
}

void tst_DialogFileCompare::unreadFilesAreNamedAndTheTaskGoesOn()
{
    const QString empty = input(QStringLiteral("empty.txt"));
    FileTest::writeText(empty, QByteArray());
    const QString gone = input(QStringLiteral("gone.txt"));
    const auto dialog = newDialog();
    // The paths go straight into the list without a file dialog, including gone.txt, which does
    // not exist.
    child<QListWidget>(*dialog, "listWidget1")->addItems({input(QStringLiteral("x.txt")), gone, empty});
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(kLibrary);
    QList<QMessageBox::Icon> icons;
    // Records the icon of each message box in the order the boxes open.
    answerer.setInspector([&icons](QWidget *box) {
        if (auto *message = qobject_cast<QMessageBox *>(box))
            icons.append(message->icon());
    });
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("compare-import-incomplete"));
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(child<QPushButton>(*dialog, "integrationPB"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), (QStringList{QStringLiteral("提示"), QStringLiteral("结果")}));
    // x.txt gives three numbers; the nonexistent file counts as unreadable and the empty one as
    // holding no number, each named in native separators.
    QCOMPARE(answerer.seenTexts(),
             (QStringList{QStringLiteral("共导入号码3个。\n以下文件无法读取：\n%1\n以下文件中没有号码：\n%2")
                              .arg(QDir::toNativeSeparators(gone), QDir::toNativeSeparators(empty)),
                          QStringLiteral("文件整合完成！")}));
    // The import report is a warning, and the completion is information.
    QCOMPARE(icons, (QList<QMessageBox::Icon>{QMessageBox::Warning, QMessageBox::Information}));
    QCOMPARE(sortedLines(result(QStringLiteral("整合后文件.txt"))),
             QStringList({"13800000001", "13800000002", "13800000003"}));

    // A comparison imports each file on its own; one message names what both imports missed.
    answerer.chooseFile(input(QStringLiteral("x.txt")));
    QTest::mouseClick(child<QPushButton>(*dialog, "primaryPB"), Qt::LeftButton);
    // The edit is read-only to the user, but setText still sets the auxiliary path to the missing
    // file.
    child<QLineEdit>(*dialog, "augEdit")->setText(gone);
    answerer.pressButton(QDialogButtonBox::Ok);
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(child<QPushButton>(*dialog, "export2PB"), Qt::LeftButton);
    // Skips the texts recorded before this comparison. x.txt yields its three numbers, so only
    // gone.txt is named.
    QCOMPARE(answerer.seenTexts().mid(3),
             (QStringList{QStringLiteral("共导入号码3个。\n以下文件无法读取：\n") + QDir::toNativeSeparators(gone),
                          kCompared}));
    QVERIFY(dialog->m_idle);
}

void tst_DialogFileCompare::busyDialogRefusesTasksAndClosing()
{
    const auto dialog = newComparisonOfXAndY();
    // A selected result gives the join button something to hand over, so a refusal has to come
    // from the busy state.
    child<QListWidget>(*dialog, "listWidget2")->addItem(input(QStringLiteral("x.txt")));
    child<QListWidget>(*dialog, "listWidget2")->item(0)->setSelected(true);
    QSignalSpy joined(dialog.get(), &DialogFileCompare::joinSource);

    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(kLibrary);
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("compare-busy"));
    answerer.pressButton(QDialogButtonBox::Ok);
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("compare-closing"));
    QList<bool> busy;
    QList<bool> visible;
    // Runs in the dialog's wait for its first import.
    QTimer::singleShot(0, dialog.get(), [&] {
        busy.append(!dialog->m_idle);
        QTest::mouseClick(child<QPushButton>(*dialog, "integrationPB"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(*dialog, "joinButton"), Qt::LeftButton);
        // close() and Escape are both refused while the comparison runs, and the dialog stays
        // visible.
        dialog->close();
        visible.append(dialog->isVisible());
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        visible.append(dialog->isVisible());
        busy.append(!dialog->m_idle);
    });
    QTest::mouseClick(child<QPushButton>(*dialog, "export2PB"), Qt::LeftButton);

    QCOMPARE(busy, QList<bool>({true, true}));
    QCOMPARE(visible, QList<bool>({true, true}));
    // The two task buttons each get kBusy, close() and Escape each get kWaitToClose, and the
    // comparison still ends with kCompared.
    QCOMPARE(answerer.seenTexts(), QStringList({kBusy, kBusy, kWaitToClose, kWaitToClose, kCompared}));
    QCOMPARE(joined.count(), 0);
    QVERIFY(dialog->m_idle);
    // One pre-added entry plus the comparison's two results.
    QCOMPARE(child<QListWidget>(*dialog, "listWidget2")->count(), 3);

    // Idle again, Escape closes.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
}

void tst_DialogFileCompare::joinHandsSelectedResultsToThePage_data()
{
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<int>("pageLoad");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<QString>("message");

    // Row 2 is selected before row 0; the expected list keeps the order of selection.
    QTest::newRow("two results") << QList<int>{2, 0} << 0 << true << QString();
    QTest::newRow("none selected") << QList<int>() << 0 << false << QString();
    // A page load of 1501 leaves no room even for x.txt, so the join is refused with kOverload and
    // nothing is emitted.
    QTest::newRow("beyond capacity") << QList<int>{1} << 1501 << false << kOverload;
}

void tst_DialogFileCompare::joinHandsSelectedResultsToThePage()
{
    QFETCH(QList<int>, selection);
    QFETCH(int, pageLoad);
    QFETCH(bool, emitted);
    QFETCH(QString, message);

    const auto dialog = newDialog();
    dialog->setPageLoad(pageLoad);
    QListWidget *results = child<QListWidget>(*dialog, "listWidget2");
    results->addItems({input(QStringLiteral("x.txt")), input(QStringLiteral("y.txt")),
                       input(QStringLiteral("x.txt"))});
    QStringList chosen;
    for (int row : selection) {
        results->item(row)->setSelected(true);
        chosen.append(results->item(row)->text());
    }
    QSignalSpy joined(dialog.get(), &DialogFileCompare::joinSource);
    DialogAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(*dialog, "joinButton"), Qt::LeftButton);

    QCOMPARE(joined.count(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(joined.at(0).at(0).toStringList(), chosen);
    // The dialog hides after handing results on and stays open when nothing was handed over.
    QCOMPARE(dialog->isVisible(), !emitted);
    QCOMPARE(answerer.seenTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(dialog->m_idle);
}

void tst_DialogFileCompare::destructionWritesItsLine()
{
    auto dialog = newDialog();
    DebugCapture capture;
    // Destroying the dialog while capture runs must produce that system line exactly once.
    dialog.reset();
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QStringLiteral("DialogFileComapre Destroyed.")), 1);
}

void tst_DialogFileCompare::filledDialogScreenshot()
{
    const auto dialog = newComparisonOfXAndY();
    choose(*dialog, "addFilePB", input(QStringLiteral("x.txt")));
    choose(*dialog, "addFilePB", input(QStringLiteral("y.txt")));
    DialogAnswerer answerer;
    // The three-file comparison lists three results; selecting the second shows a selection in the
    // screenshot.
    QTest::mouseClick(child<QPushButton>(*dialog, "export3PB"), Qt::LeftButton);
    QCOMPARE(child<QListWidget>(*dialog, "listWidget2")->count(), 3);
    child<QListWidget>(*dialog, "listWidget2")->item(1)->setSelected(true);
    QVERIFY(Screenshot::save(dialog.get(), kLibrary));
}

KOV_WIDGET_TEST_MAIN_WITH_CHILD(tst_DialogFileCompare, killedComparison)
#include "tst_DialogFileCompare.moc"
