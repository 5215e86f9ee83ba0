/*
 * Drives the number-picking page from start to end, against a test database and a fake SOAP
 * service. Segments are loaded or queried, rules and schemes are ticked, numbers are built in the
 * background, exported to files and recorded as history. Each test creates its own page and
 * reaches its widgets through Page by form name. Every modal box is answered by a DialogAnswerer
 * that is set up before the click that opens it. The database is opened once for all tests, while
 * init starts a fresh server per test, passes its port through KOV_SERVICE_PORT and deletes all
 * user build solutions.
 */
#include <scheme/FormHelpme.h>

#include "SegmentTestHelpers.h"

#include <core/engine/NumberReg.h>
#include <database/KOVDataBase.h>

#include <DaysAround.h>
#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <Screenshot.h>
#include <SoapTestServer.h>
#include <StorageFault.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QCommandLinkButton>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

using namespace SegmentTest;

namespace {

// Screenshots of the page and its boxes are saved under this library name.
const QString Library = QStringLiteral("KOVHelpMe");

// The page's widgets by their form names.
struct Page
{
    explicit Page(FormHelpme &page)
        : segments(page.findChild<QTableWidget *>("segTableWidget"))
        , history(page.findChild<QTableWidget *>("historyTableWidget"))
        , schemes(page.findChild<QComboBox *>("ruleComboBox"))
        , rules(page.findChild<QListWidget *>("ruleListWidget"))
        , saveScheme(page.findChild<QPushButton *>("saveRulePB"))
        , deleteScheme(page.findChild<QPushButton *>("delRulePB"))
        , anyRule(page.findChild<QRadioButton *>("radioButtonOr"))
        , build(page.findChild<QCommandLinkButton *>("commandLinkButtonBuildNumber"))
        , clear(page.findChild<QCommandLinkButton *>("commandLinkButtonClear"))
        , exportNumbers(page.findChild<QCommandLinkButton *>("commandLinkButtonExport"))
        , count(page.findChild<QLabel *>("lblCount"))
        , working(page.findChild<QLabel *>("labelWorking"))
        , numbers(page.findChild<QListView *>("listViewNumber"))
        , segmentEdit(page.findChild<QLineEdit *>("lineEditSeg"))
        , add(page.findChild<QPushButton *>("pushButtonQuick"))
        , choose(page.findChild<QPushButton *>("step1PB"))
    {
        // The help view is found by class name, so help stays null if no child inherits
        // CacheWebView.
        for (QWidget *child : page.findChildren<QWidget *>()) {
            if (child->inherits("CacheWebView"))
                help = child;
        }
    }

    QTableWidget *segments;
    QTableWidget *history;
    QComboBox *schemes;
    QListWidget *rules;
    QPushButton *saveScheme;
    QPushButton *deleteScheme;
    QRadioButton *anyRule;
    QCommandLinkButton *build;
    QCommandLinkButton *clear;
    QCommandLinkButton *exportNumbers;
    QLabel *count;
    QLabel *working;
    QListView *numbers;
    QLineEdit *segmentEdit;
    QPushButton *add;
    QPushButton *choose;
    QWidget *help = nullptr;
};

QStringList segmentRow(const QString &city, const QString &segment)
{
    // Nine fields: city, segment, four figures, then the sample, recommendation and age fields
    // that segmentCells checks. This is the order fetchSegments takes.
    return {city, segment, "50", "20", "10", "20", "100", "60", "3"};
}

// count made-up segments from 1300000 on; they need not be in the segment database.
QList<QStringList> manySegments(int count)
{
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i)
        rows << segmentRow("测试城市", QString::number(1300000 + i));
    return rows;
}

QList<int> checkedRules(const QListWidget *rules)
{
    QList<int> ids;
    for (int i = 0; i < rules->count(); ++i) {
        // Returns the rule ids kept in each checked item's UserRole, in list order.
        // schemesSaveAndDelete compares the result with a sorted list, so that test relies on the
        // items being listed by ascending id.
        if (rules->item(i)->checkState() == Qt::Checked)
            ids << rules->item(i)->data(Qt::UserRole).toInt();
    }
    return ids;
}

// A double click on the rule's item toggles its check box.
void toggleRule(QListWidget *rules, int ruleId)
{
    for (int i = 0; i < rules->count(); ++i) {
        if (rules->item(i)->data(Qt::UserRole).toInt() == ruleId) {
            // The signal is emitted directly instead of a double click with the mouse, so the item
            // need not be visible. The page's own slot then does the toggling.
            emit rules->itemDoubleClicked(rules->item(i));
            return;
        }
    }
    QFAIL("no such rule");
}

// Accepts the export grouping dialog with one option chosen.
std::function<void(QWidget *)> chooseGrouping(const QString &option)
{
    // The option is clicked only if the dialog has it, so a name the dialog lacks leaves its
    // default choice. Ok is clicked in either case.
    return [option](QWidget *dialog) {
        if (auto *button = dialog->findChild<QRadioButton *>(option))
            button->click();
        dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    };
}

} // namespace

class tst_FormHelpme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newPageState();
    void number2Thousandth_data();
    void number2Thousandth();
    void schemesSaveAndDelete();
    void schemeThatCannotBeSavedIsNotSelected_data();
    void schemeThatCannotBeSavedIsNotSelected();
    void schemeThatCannotBeDeletedStaysListed();
    void appendKeepsRowsAndAddsNewSegments();
    void segmentCells();
    void segmentRowsDeletedAndCleared();
    void historyFiltersDeletionAndSorting();
    void limits();
    void relationDecidesTheSuffixes_data();
    void relationDecidesTheSuffixes();
    void cancelledExportChangesNothing();
    void buildAndExportEndToEnd();
    void exportKeepsTheUsersFiles();
    void quickQuery();
    void destroyingDuringWork();

private:
    // Waits for a started build or export to end.
    void waitForWork(Page &page);
    // Builds the ten numbers of one made-up segment, 1300000, whose last four digits are alike.
    void buildTenNumbers(FormHelpme &page, Page &form);

    // Created once in initTestCase and kept for all tests, while the server is replaced in every
    // init.
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_FormHelpme::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // Points the client's service host at the local machine. The port comes from the environment
    // set in init.
    QVERIFY(KOVDataBase::updateClientConfig({}, "127.0.0.1", "86"));
}

void tst_FormHelpme::init()
{
    m_server = std::make_unique<SoapTestServer>();
    // Each test gets a new port, so the page must read it from this variable.
    qputenv("KOV_SERVICE_PORT", QByteArray::number(m_server->port()));
    // Gives code 0 answers to the segment update calls. Code 0 is the one quickQuery's GetDySeg
    // turns into a no-data box.
    m_server->answerReturn("DlDySegInfo", reply(0));
    m_server->answerReturn("chkBaseSegVersion", reply(0));
    m_server->answerReturn("DlBaseSegInfo", reply(0));
    QVERIFY(KOVDataBase::delAllUserBuildSolution());
}

void tst_FormHelpme::cleanup()
{
    // Destroying the server after each test keeps the answers set by one test from reaching the
    // next.
    m_server.reset();
}

void tst_FormHelpme::waitForWork(Page &page)
{
    // The button must be off right after the click, which shows that the work started.
    // KOV_TRY_VERIFY then polls until the button is on again, which marks the end.
    QVERIFY(!page.build->isEnabled());
    KOV_TRY_VERIFY(page.build->isEnabled());
}

void tst_FormHelpme::buildTenNumbers(FormHelpme &page, Page &form)
{
    // Rule 1 is 尾号AAAA, as buildAndExportEndToEnd checks, so the one segment yields ten numbers.
    page.fetchSegments(manySegments(1));
    toggleRule(form.rules, 1);
    QTest::mouseClick(form.build, Qt::LeftButton);
    waitForWork(form);
}

void tst_FormHelpme::newPageState()
{
    // The checks on the help view below assume the database holds no local page ads.
    QVERIFY(KOVDataBase::getLocalPageAds().isEmpty());
    FormHelpme page;
    page.show();
    Page form(page);
    QCOMPARE(form.count->text(), QString("当前号码：0个"));
    QVERIFY(form.build->isEnabled());
    QVERIFY(!form.clear->isEnabled());
    QVERIFY(!form.exportNumbers->isEnabled());
    QVERIFY(!form.add->isEnabled());
    QVERIFY(form.working->isHidden());
    QVERIFY(form.help && form.help->isVisible());
    QCOMPARE(form.help->height(), 148);
    QVERIFY(form.numbers->isHidden());

    // Placeholders: segments, history, schemes.
    QVERIFY(!form.segments->isEnabled());
    // An empty segment table shows a nine-row placeholder with its hint in row 4, column 13.
    QCOMPARE(form.segments->item(4, 13)->text(), QString("请选择号段"));
    QVERIFY(!form.history->isEnabled());
    QCOMPARE(form.history->item(1, 1)->text(), QString("暂无数据"));
    QCOMPARE(form.schemes->currentText(), QString("请选择筛号方案"));
    QCOMPARE(form.rules->count(), KOVDataBase::getAllRuleNames().size());
    QCOMPARE(checkedRules(form.rules), QList<int>());
    QCOMPARE(page.getCurrentSegmentsInfo(), QList<QStringList>());

    // Control or Shift switch both tables to extended selection until released.
    QTest::keyPress(form.history, Qt::Key_Control);
    QCOMPARE(form.segments->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(form.history->selectionMode(), QAbstractItemView::ExtendedSelection);
    QTest::keyRelease(form.history, Qt::Key_Control);
    QCOMPARE(form.segments->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(form.history->selectionMode(), QAbstractItemView::MultiSelection);

    // The build does nothing on the placeholder.
    QTest::mouseClick(form.build, Qt::LeftButton);
    QVERIFY(form.build->isEnabled());
}

void tst_FormHelpme::number2Thousandth_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "0";
    QTest::newRow("999") << 999 << "999";
    QTest::newRow("1000") << 1000 << "1,000";
    QTest::newRow("9999") << 9999 << "9,999";
    QTest::newRow("10000") << 10000 << "10,000";
    // Digits are grouped in threes from the right and joined by commas; below 1000 there is no
    // comma.
    QTest::newRow("1234567") << 1234567 << "1,234,567";
}

void tst_FormHelpme::number2Thousandth()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    FormHelpme page;
    QCOMPARE(page.number2Thousandth(count), text);
}

void tst_FormHelpme::schemesSaveAndDelete()
{
    FormHelpme page;
    page.show();
    Page form(page);
    const int systemSchemes = KOVDataBase::getSysSolutions().size();
    // The combo holds the placeholder first, then the built-in schemes, then the user's schemes.
    QCOMPARE(form.schemes->count(), 1 + systemSchemes + KOVDataBase::getUserSolutions().size());

    // A built-in scheme checks its rules.
    form.schemes->setCurrentIndex(1);
    // The test takes combo index 1 to be the scheme of the map's first key.
    const int firstSystem = KOVDataBase::getSysSolutions().firstKey();
    QList<int> systemRules = KOVDataBase::getRuleIdBySysSlnID(firstSystem);
    std::sort(systemRules.begin(), systemRules.end());
    QCOMPARE(checkedRules(form.rules), systemRules);

    form.schemes->setCurrentIndex(0);
    toggleRule(form.rules, 1);
    toggleRule(form.rules, 3);
    toggleRule(form.rules, 4);
    // Toggling rule 4 twice leaves it unchecked, so only 1 and 3 remain.
    toggleRule(form.rules, 4);
    QCOMPARE(checkedRules(form.rules), QList<int>({1, 3}));

    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(Library);
    // The answerer types the name into the input box and saves a screenshot named scheme-name.
    answerer.enterText("我的方案", "scheme-name");
    QTest::mouseClick(form.saveScheme, Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{"Halvane"});
    QCOMPARE(answerer.seenTexts(), QStringList{"请输入设置的规则名称："});
    QCOMPARE(form.schemes->currentIndex(), form.schemes->count() - 1);
    QCOMPARE(form.schemes->currentText(), QString("我的方案"));
    // The saved scheme becomes the selected last item, with an id above 10000, and its ticks stay.
    QVERIFY(form.schemes->currentData().toInt() > 10000);
    QCOMPARE(checkedRules(form.rules), QList<int>({1, 3}));

    answerer.pressButton(QDialogButtonBox::Ok);
    // Deleting the selected user scheme resets the combo to the placeholder and clears every tick.
    QTest::mouseClick(form.deleteScheme, Qt::LeftButton);
    QCOMPARE(answerer.seenTexts().last(), QString("自定义方案删除成功!"));
    QCOMPARE(form.schemes->currentText(), QString("请选择筛号方案"));
    QCOMPARE(form.schemes->count(), 1 + systemSchemes);
    QCOMPARE(checkedRules(form.rules), QList<int>());

    // Nothing happens on the first item; built-in schemes stay.
    QTest::mouseClick(form.deleteScheme, Qt::LeftButton);
    // Only the name box and the success box have been answered, so the delete on the placeholder
    // opened nothing.
    QCOMPARE(answerer.answered(), 2);
    form.schemes->setCurrentIndex(1);
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(form.deleteScheme, Qt::LeftButton);
    QCOMPARE(answerer.seenTitles().last(), QString("提示"));
    QCOMPARE(answerer.seenTexts().last(), QString("内置方案，不能删除!"));
    QCOMPARE(KOVDataBase::getSysSolutions().size(), systemSchemes);

    // A cancelled name stores nothing.
    answerer.reject();
    QTest::mouseClick(form.saveScheme, Qt::LeftButton);
    QCOMPARE(form.schemes->count(), 1 + systemSchemes);
}

void tst_FormHelpme::schemeThatCannotBeSavedIsNotSelected_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("full disk") << int(StorageFault::Full);
    QTest::newRow("read-only") << int(StorageFault::ReadOnly);
}

// A save that stores nothing says so in a critical box and selects no scheme as saved: the
// list and the ticked rules stay as they were, for another try.
void tst_FormHelpme::schemeThatCannotBeSavedIsNotSelected()
{
    QFETCH(int, fault);
    FormHelpme page;
    page.show();
    Page form(page);
    toggleRule(form.rules, 1);
    toggleRule(form.rules, 3);
    const int schemes = form.schemes->count();
    const QMap<int, QString> userSchemes = KOVDataBase::getUserSolutions();

    // The storage fails once the name is given, and works again when the box shows.
    std::unique_ptr<StorageFault> storage;
    QList<int> icons;
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(Library);
    // The inspector runs when a box shows. The storage fault therefore ends before the message box
    // is answered, and the database can be read for the checks that follow.
    answerer.setInspector([&storage, &icons](QWidget *dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            icons.append(box->icon());
            storage.reset();
        }
    });
    bool faulted = false;
    // The fault starts inside the name box, after the click but before the page saves, so only the
    // save itself meets it.
    answerer.handle([&storage, &faulted, fault](QWidget *dialog) {
        storage = std::make_unique<StorageFault>(StorageFault::Kind(fault));
        faulted = storage->isActive();
        auto *name = qobject_cast<QInputDialog *>(dialog);
        name->setTextValue(QStringLiteral("存不下的方案"));
        name->accept();
    });
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("scheme-not-saved"));
    QTest::mouseClick(form.saveScheme, Qt::LeftButton);

    // Proves the fault took hold; otherwise the checks below would pass against working storage.
    QVERIFY(faulted);
    QCOMPARE(answerer.seenTitles(), (QStringList{"Halvane", "提示"}));
    QCOMPARE(answerer.seenTexts().last(), QString("自定义方案保存失败!"));
    QCOMPARE(icons, QList<int>{QMessageBox::Critical});
    QCOMPARE(KOVDataBase::getUserSolutions(), userSchemes);
    QCOMPARE(form.schemes->count(), schemes);
    // Index 0 is the placeholder, so no scheme counts as saved.
    QCOMPARE(form.schemes->currentIndex(), 0);
    QCOMPARE(checkedRules(form.rules), QList<int>({1, 3}));
}

// A delete that stores nothing says so, and the scheme stays listed and chosen.
void tst_FormHelpme::schemeThatCannotBeDeletedStaysListed()
{
    QVERIFY(KOVDataBase::addUserSolution(QStringLiteral("删不掉的方案"), {QStringLiteral("1")}));
    const QMap<int, QString> userSchemes = KOVDataBase::getUserSolutions();
    FormHelpme page;
    page.show();
    Page form(page);
    const int schemes = form.schemes->count();
    form.schemes->setCurrentIndex(form.schemes->findText(QStringLiteral("删不掉的方案")));
    QVERIFY(form.schemes->currentIndex() > 0);

    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok, QStringLiteral("scheme-not-deleted"));
    {
        // The fault lasts only for the click and ends when readOnly leaves the scope, before the
        // database is read back.
        const StorageFault readOnly(StorageFault::ReadOnly);
        QVERIFY(readOnly.isActive());
        QTest::mouseClick(form.deleteScheme, Qt::LeftButton);
    }
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{"自定义方案删除失败!"});
    QCOMPARE(KOVDataBase::getUserSolutions(), userSchemes);
    QCOMPARE(form.schemes->count(), schemes);
    QCOMPARE(form.schemes->currentText(), QStringLiteral("删不掉的方案"));
    // init does not remove user schemes, so the test deletes the one it added, the last key in the
    // map.
    QVERIFY(KOVDataBase::delUserSolution(userSchemes.lastKey()));
}

void tst_FormHelpme::appendKeepsRowsAndAddsNewSegments()
{
    FormHelpme page;
    const QStringList a = segmentRow("深圳", "1380000"), b = segmentRow("深圳", "1380001"),
                      c = segmentRow("广州", "1370000");
    // appendList keeps the old rows and adds new rows whose segment is not there yet, keeping
    // duplicates within the new list. So b is dropped, while c stays twice.
    QCOMPARE(page.appendList({a, b}, {b, c, c}), QList<QStringList>({a, b, c, c}));
    QCOMPARE(page.appendList({}, {c}), QList<QStringList>({c}));
}

void tst_FormHelpme::segmentCells()
{
    struct Cell
    {
        // Each case gives the sample, recommendation and age as the service sends them. It then
        // gives the expected bar width, bar picture, stars picture and age text.
        QString sample, recommendation, age;
        int barWidth;
        QString bar, stars, ageText;
    };
    // Worked cases for the sample: below 20 gives a red bar, 20 to below 50 a yellow one, 50 and
    // up a blue one, and the width is the whole part of the sample (19.9 gives 19). For stars, the
    // bounds fall at 0, 20, 40 and 80, and -5 gives five stars. For age, -1 shows N/A, 0 or a
    // non-number shows 最新, 6 shows 6天前, 7 and 31 show weeks, and 32 shows months.
    const QVector<Cell> cells = {
        {"19.9", "0", "-1", 19, ":/red-bar.png", ":/s0.png", "N/A"},
        {"20", "79.9", "0", 20, ":/yellow-bar.png", ":/s4.png", "最新"},
        {"50", "80", "6", 50, ":/blue-bar.png", ":/s5.png", "6天前"},
        {"150", "19", "7", 150, ":/blue-bar.png", ":/s1.png", "1周前"},
        {"0", "-5", "31", 0, ":/red-bar.png", ":/s5.png", "4周前"},
        {"1", "20", "32", 1, ":/red-bar.png", ":/s2.png", "1个月前"},
        {"2", "40", "x", 2, ":/red-bar.png", ":/s3.png", "最新"},
    };
    QList<QStringList> rows;
    for (int i = 0; i < cells.size(); ++i) {
        // Column 3 falls from 10 to 4 over the seven rows, while the 50 made-up rows after them
        // carry 20 there.
        rows << QStringList{"黑龙江省哈尔滨", QString::number(1380000 + i), "50", QString::number(10 - i), "10", "20",
                            cells.at(i).sample, cells.at(i).recommendation, cells.at(i).age};
    }
    rows << manySegments(50);
    FormHelpme page;
    page.show();
    Page form(page);
    page.fetchSegments(rows);
    QTableWidget *table = form.segments;
    QVERIFY(table->isEnabled());
    QCOMPARE(page.getCurrentSegmentsInfo(), rows);
    // The cell for 黑龙江省哈尔滨 shows only 黑龙江省.
    QCOMPARE(table->item(0, 0)->text(), QString("黑龙江省"));
    for (int i = 0; i < cells.size(); ++i) {
        QCOMPARE(table->item(i, 10)->text(), QString::number(10 - i) + "%");
        QVERIFY(showsPicture(table->cellWidget(i, 13), cells.at(i).bar));
        QCOMPARE(table->cellWidget(i, 13)->maximumWidth(), cells.at(i).barWidth);
        QVERIFY2(showsPicture(table->cellWidget(i, 14), cells.at(i).stars), qPrintable(cells.at(i).recommendation));
        QCOMPARE(table->item(i, 15)->text(), cells.at(i).ageText);
    }

    // Cell widgets only for rows within reach of the scroll position.
    auto drawn = [table] {
        QList<int> rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->cellWidget(row, 13) && table->cellWidget(row, 14))
                rows << row;
        }
        return rows;
    };
    // At first only rows 0 to 19 have bar and star widgets. Scrolling to 30 adds rows 29 to 49,
    // and rows drawn before keep theirs.
    QList<int> expected;
    for (int row = 0; row < 20; ++row)
        expected << row;
    QCOMPARE(drawn(), expected);
    // The table must have laid out enough rows to scroll to 30 before the value is set.
    KOV_TRY_VERIFY(table->verticalScrollBar()->maximum() >= 30);
    table->verticalScrollBar()->setValue(30);
    for (int row = 29; row < 50; ++row)
        expected << row;
    QCOMPARE(drawn(), expected);

    // "空号" sorts by the number behind the text.
    table->verticalScrollBar()->setValue(0);
    // Ascending, the 4% row of 1380006 comes first, and the 20% rows come after the seven test
    // rows.
    clickHeader(table, 10);
    QCOMPARE(table->item(0, 1)->text(), QString("1380006"));
    QCOMPARE(table->item(0, 10)->text(), QString("4%"));
    QCOMPARE(table->item(6, 10)->text(), QString("10%"));
    QCOMPARE(table->item(7, 10)->text(), QString("20%"));
    clickHeader(table, 10);
    QCOMPARE(table->item(0, 10)->text(), QString("20%"));
    QCOMPARE(table->item(table->rowCount() - 1, 10)->text(), QString("4%"));
    // Sorting moves whole rows: column 10's text still matches the figure in column 3's UserRole.
    for (int row = 0; row < table->rowCount(); ++row)
        QCOMPARE(table->item(row, 10)->text(), table->item(row, 3)->data(Qt::UserRole).toString() + "%");
}

void tst_FormHelpme::segmentRowsDeletedAndCleared()
{
    FormHelpme page;
    page.show();
    Page form(page);
    const QList<QStringList> rows = manySegments(4);
    page.fetchSegments(rows);
    // Clicks in multi-selection mode add to the selection, so rows 1 and 3 both end up selected.
    clickRow(form.segments, 1);
    clickRow(form.segments, 3);
    QTest::mouseClick(page.findChild<QPushButton *>("pushButtonDelSeg"), Qt::LeftButton);
    QCOMPARE(page.getCurrentSegmentsInfo(), QList<QStringList>({rows.at(0), rows.at(2)}));

    clickRow(form.segments, 0);
    clickRow(form.segments, 1);
    QTest::mouseClick(page.findChild<QPushButton *>("pushButtonDelSeg"), Qt::LeftButton);
    // Deleting the last rows brings back the nine-row placeholder and disables the table.
    QCOMPARE(form.segments->rowCount(), 9);
    QCOMPARE(form.segments->item(4, 13)->text(), QString("请选择号段"));
    QVERIFY(!form.segments->isEnabled());

    page.fetchSegments(rows);
    QTest::mouseClick(page.findChild<QPushButton *>("pushButtonClearSeg"), Qt::LeftButton);
    QCOMPARE(page.getCurrentSegmentsInfo(), QList<QStringList>());
    QVERIFY(!form.segments->isEnabled());
}

void tst_FormHelpme::historyFiltersDeletionAndSorting()
{
    // Each history row keeps its segments and rule ids as comma lists. The row added last is
    // listed first.
    QVERIFY(KOVDataBase::addBuildSolution("2020-01-01", "甲等", 999, "1380000,1380001", "1,2"));
    QVERIFY(KOVDataBase::addBuildSolution("2020-01-02", "乙等", 1000, "1380002", ""));
    QVERIFY(KOVDataBase::addBuildSolution("2020-01-03", "丙等", 5, "1380003", "3"));
    FormHelpme page;
    page.show();
    Page form(page);
    QTableWidget *history = form.history;
    QCOMPARE(history->rowCount(), 3);
    QCOMPARE(history->item(0, 1)->text(), QString("丙等"));
    const QStringList segments = {"1380000", "1380001", "1380002", "1380003", "1380004"};
    const QStringList rules = {"1", "2", "3", "4"};
    // With no history row selected, both filters return their input unchanged.
    QCOMPARE(page.filterSegments(segments), segments);
    QCOMPARE(page.filterRuleIds(rules), rules);

    clickRow(history, 0);
    clickRow(history, 2);
    // Rows 0 and 2 are 丙等 and 甲等, so segments 1380000, 1380001 and 1380003 and rule ids 1, 2 and 3
    // are taken out.
    QCOMPARE(page.filterSegments(segments), QStringList({"1380002", "1380004"}));
    QCOMPARE(page.filterRuleIds(rules), QStringList({"4"}));

    // Totals sort as texts: 1000 before 999.
    clickHeader(history, 2);
    QCOMPARE(history->item(0, 2)->text(), QString("1000"));
    QCOMPARE(history->item(1, 2)->text(), QString("5"));
    QCOMPARE(history->item(2, 2)->text(), QString("999"));

    // Nothing selected: the same history again, in the order the user chose.
    history->clearSelection();
    // Delete with nothing selected reloads the history, and the header's sort order of 1000, 5,
    // 999 still holds.
    QTest::mouseClick(page.findChild<QPushButton *>("pushButtonDelHistory"), Qt::LeftButton);
    QCOMPARE(history->rowCount(), 3);
    QCOMPARE(history->item(0, 1)->text(), QString("乙等"));
    QCOMPARE(history->item(1, 1)->text(), QString("丙等"));
    clickRow(history, 1);
    // Row 1 is 丙等, and after its deletion 甲等 moves up to row 1.
    QTest::mouseClick(page.findChild<QPushButton *>("pushButtonDelHistory"), Qt::LeftButton);
    QCOMPARE(KOVDataBase::getAllBuildHistory().size(), 2);
    QCOMPARE(history->rowCount(), 2);
    QCOMPARE(history->item(1, 1)->text(), QString("甲等"));

    QTest::mouseClick(page.findChild<QPushButton *>("pushButtonClearHistory"), Qt::LeftButton);
    QVERIFY(KOVDataBase::getAllBuildHistory().isEmpty());
    QVERIFY(!history->isEnabled());
    // An empty history brings back its placeholder, and the filters pass everything again.
    QCOMPARE(history->item(1, 1)->text(), QString("暂无数据"));
    QCOMPARE(page.filterSegments(segments), segments);
    // Delete on the empty placeholder keeps the placeholder.
    QTest::mouseClick(page.findChild<QPushButton *>("pushButtonDelHistory"), Qt::LeftButton);
    QCOMPARE(history->item(1, 1)->text(), QString("暂无数据"));
}

void tst_FormHelpme::limits()
{
    DialogAnswerer answerer;
    FormHelpme page;
    page.show();
    Page form(page);

    // 1001 segments with no rule mean 1001 × 10000 = 10,010,000 numbers. That is more than the
    // 10,000,000 that 1000 segments build at the end of this test, so a box refuses the build.
    page.fetchSegments(manySegments(1001));
    QTest::mouseClick(form.build, Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{"你要生成的号码已经超过系统的处理能力!"});
    QVERIFY(form.build->isEnabled());

    // With rule 1 each segment gives 10 numbers, so 1001 × 10 = 10,010.
    toggleRule(form.rules, 1);
    QTest::mouseClick(form.build, Qt::LeftButton);
    waitForWork(form);
    // No new box appears, because the build with a rule passes the limit check.
    QCOMPARE(answerer.answered(), 1);
    QCOMPARE(form.count->text(), QString("当前号码：10,010个"));
    QVERIFY(form.exportNumbers->isEnabled());
    QVERIFY(form.clear->isEnabled());

    // A selected history row that used the only checked rule leaves none: the limit is back.
    QVERIFY(KOVDataBase::addBuildSolution("2020-01-01", "别处等", 10, "1999999", "1"));
    // Reloads the table so the new row can be selected.
    page.fetchHistory();
    clickRow(form.history, 0);
    // The selected row's rule id 1 is filtered out, which leaves no rule and brings the count back
    // to 1001 × 10000.
    QTest::mouseClick(form.build, Qt::LeftButton);
    QCOMPARE(answerer.seenTexts().last(), QString("你要生成的号码已经超过系统的处理能力!"));
    QCOMPARE(answerer.answered(), 2);
    // A second click deselects the row.
    clickRow(form.history, 0);

    // "并且" over rule ids that name no rule takes every suffix as well.
    QVERIFY(KOVDataBase::getRuleContensByRuleIDs({"1"}).size() == 1);
    // Item 0 stays checked but now holds id 999, while a real id such as 1 finds exactly one rule.
    form.rules->item(0)->setData(Qt::UserRole, 999);
    QTest::mouseClick(form.build, Qt::LeftButton);
    QCOMPARE(answerer.answered(), 3);
    QCOMPARE(answerer.seenTexts().last(), QString("你要生成的号码已经超过系统的处理能力!"));
    form.schemes->setCurrentIndex(0); // relists the rules, none checked

    // Segments all used before: nothing to build.
    page.fetchSegments({segmentRow("深圳", "1380000"), segmentRow("深圳", "1380001")});
    // The history row holds both segments in the other order, and the filter still removes both.
    QVERIFY(KOVDataBase::addBuildSolution("2020-01-02", "深圳等", 10, "1380001,1380000", ""));
    page.fetchHistory();
    clickRow(form.history, 0);
    answerer.pressButton(QDialogButtonBox::Ok, "filtered");
    QTest::mouseClick(form.build, Qt::LeftButton);
    QCOMPARE(answerer.answered(), 4);
    QCOMPARE(answerer.seenTexts().last(), QString("去重后，号段为空!"));

    // 1000 segments without a rule build every suffix.
    page.fetchSegments(manySegments(1000));
    QTest::mouseClick(form.build, Qt::LeftButton);
    waitForWork(form);
    QCOMPARE(answerer.answered(), 4);
    QCOMPARE(form.count->text(), QString("当前号码：10,000,000个"));
}

void tst_FormHelpme::relationDecidesTheSuffixes_data()
{
    QTest::addColumn<QList<int>>("rules");
    QTest::addColumn<bool>("any");
    QTest::addColumn<QString>("count");

    // 尾号AAAA: 10 suffixes; 尾号8: 1000; both: 8888 only.
    QTest::newRow("all of AAAA and 8") << QList<int>{1, 10} << false << "当前号码：2个";
    QTest::newRow("any of AAAA and 8") << QList<int>{1, 10} << true << "当前号码：2,018个";
    QTest::newRow("all of AAAA and ABCD") << QList<int>{1, 5} << false << "当前号码：0个";
}

void tst_FormHelpme::relationDecidesTheSuffixes()
{
    QFETCH(QList<int>, rules);
    QFETCH(bool, any);
    QFETCH(QString, count);
    FormHelpme page;
    page.show();
    Page form(page);
    page.fetchSegments(manySegments(2));
    for (int rule : rules)
        toggleRule(form.rules, rule);
    if (any)
        form.anyRule->click();
    QTest::mouseClick(form.build, Qt::LeftButton);
    waitForWork(form);
    QCOMPARE(form.count->text(), count);
    // Export and clear are on only when the build gave numbers, yet the number list shows even
    // after an empty build.
    const bool numbers = count != "当前号码：0个";
    QCOMPARE(form.exportNumbers->isEnabled(), numbers);
    QCOMPARE(form.clear->isEnabled(), numbers);
    QVERIFY(form.numbers->isVisible());

    if (numbers) {
        // Clearing hides the list and shows the help view again.
        QTest::mouseClick(form.clear, Qt::LeftButton);
        QCOMPARE(form.count->text(), QString("当前号码：0个"));
        QVERIFY(!form.exportNumbers->isEnabled());
        QVERIFY(!form.clear->isEnabled());
        QVERIFY(form.help->isVisible());
        QVERIFY(form.numbers->isHidden());
    }
}

void tst_FormHelpme::cancelledExportChangesNothing()
{
    QTemporaryDir folder;
    FormHelpme page;
    page.show();
    Page form(page);
    buildTenNumbers(page, form);

    DialogAnswerer answerer;
    // The first export is cancelled at the grouping dialog and the second at the file dialog. That
    // makes three boxes answered in all, with nothing built into history.
    answerer.reject(); // the grouping dialog
    QTest::mouseClick(form.exportNumbers, Qt::LeftButton);
    answerer.handle(chooseGrouping("radioButtonAll"), "from-page");
    answerer.reject(); // the file dialog
    QTest::mouseClick(form.exportNumbers, Qt::LeftButton);
    QCOMPARE(answerer.answered(), 3);
    QCOMPARE(form.count->text(), QString("当前号码：10个"));
    QVERIFY(form.exportNumbers->isEnabled());
    QVERIFY(form.build->isEnabled());
    QVERIFY(form.working->isHidden());
    QVERIFY(KOVDataBase::getAllBuildHistory().isEmpty());
}

void tst_FormHelpme::exportKeepsTheUsersFiles()
{
    QTemporaryDir folder;
    FormHelpme page;
    page.show();
    Page form(page);
    buildTenNumbers(page, form);

    // The user's files under a carrier's name without a count and under the final name of
    // this export's China Unicom numbers.
    const QStringList userFiles{"k_联通.txt", "k_联通_10.txt"};
    for (const QString &name : userFiles)
        FileTest::writeText(folder.filePath(name), "the user's " + name.toUtf8() + "\r\n");
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(Library);
    answerer.handle(chooseGrouping("radioButtonCorp"), "from-page");
    // Chosen as k.txt, the carrier export would be named k_联通_10.txt. That name is taken, so the
    // numbers go to k_联通_10 (2).txt.
    answerer.chooseFile(folder.filePath("k.txt"));
    answerer.pressButton(QDialogButtonBox::Ok, "exported-renamed");
    QTest::mouseClick(form.exportNumbers, Qt::LeftButton);
    waitForWork(form);
    // Three boxes: grouping, file and result. The count is polled because the result box may show
    // after the build button is on again.
    KOV_TRY_COMPARE(answerer.answered(), 3);

    QCOMPARE(answerer.seenTitles().last(), QString("提示"));
    QCOMPARE(answerer.seenTexts().last(),
             QString("导出完成!\n已有文件“k_联通_10.txt”，号码已另存为“k_联通_10 (2).txt”。"));
    for (const QString &name : userFiles)
        QCOMPARE(FileTest::content(folder.filePath(name)), "the user's " + name.toUtf8() + "\r\n");
    QStringList entries = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.sort();
    // Only one new file appears, and the user's two files keep their content.
    QCOMPARE(entries, (QStringList{"k_联通.txt", "k_联通_10 (2).txt", "k_联通_10.txt"}));
    QStringList expected;
    for (int d = 0; d <= 9; ++d)
        expected << "1300000" + QString(4, QChar('0' + d));
    QCOMPARE(FileTest::content(folder.filePath("k_联通_10 (2).txt")), FileTest::lines(expected));
}

void tst_FormHelpme::buildAndExportEndToEnd()
{
    DebugCapture capture;
    QTemporaryDir folder;
    FormHelpme page;
    page.show();
    Page form(page);
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(Library);

    // Step 1 through the selection dialog: two China Mobile segments of 深圳.
    QStringList chosen;
    answerer.handle([&chosen](QWidget *dialog) {
        auto *tree = dialog->findChild<QTreeView *>("treeView");
        auto *table = dialog->findChild<QTableWidget *>("tableWidget");
        // The dialog loads the city's segments and is usable again once the tree is enabled. Only
        // then are rows clicked.
        clickIndex(tree, cityIndex(tree->model(), "深圳"));
        KOV_TRY_VERIFY(tree->isEnabled());
        const QRegExp mobile = NumberReg::getCMCCReg();
        for (int row = 0; row < table->rowCount() && chosen.size() < 2; ++row) {
            const QString segment = table->item(row, 0)->data(Qt::UserRole).toString();
            // A segment is tested against the pattern from getCMCCReg as a full number, by adding
            // 0000.
            if (mobile.exactMatch(segment + "0000")) {
                clickRow(table, row);
                chosen << segment;
            }
        }
        dialog->findChild<QPushButton *>("pushButtonAppend")->click();
    }, "from-page");
    QTest::mouseClick(form.choose, Qt::LeftButton);
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(form.segments->rowCount(), 2);
    QCOMPARE(form.segments->item(0, 0)->text(), QString("深圳"));
    QCOMPARE(form.segments->item(0, 1)->text(), chosen.at(0));
    // The city's update deletes itself once its thread has ended, here and not in a later test
    // that counts the deletions.
    KOV_TRY_COMPARE(DebugCapture::countSystemLines(capture.lines(), "SegmentUpdate Destroyed."), 1);

    // Step 2: "尾号AAAA", all rules must match.
    QCOMPARE(KOVDataBase::getAllRuleNames().value(1), QString("尾号AAAA"));
    toggleRule(form.rules, 1);
    QVERIFY(!form.anyRule->isChecked());

    // Twenty earlier exports; the next one drops the oldest.
    for (int i = 1; i <= 20; ++i)
        QVERIFY(KOVDataBase::addBuildSolution("2020-01-01", QStringLiteral("old%1").arg(i), i, "1999999", ""));
    page.fetchHistory();
    QCOMPARE(form.history->rowCount(), 20);
    QCOMPARE(form.history->item(0, 1)->text(), QString("old20"));

    QTest::mouseClick(form.build, Qt::LeftButton);
    waitForWork(form);
    // Two segments × 10 AAAA suffixes gives 20 numbers.
    QCOMPARE(form.count->text(), QString("当前号码：20个"));
    QVERIFY(form.numbers->isVisible());
    QVERIFY(form.help->isHidden());
    QVERIFY(form.exportNumbers->isEnabled());
    // The row is selected only for the screenshot and cleared again, because a selected row would
    // filter the next build.
    form.history->selectRow(1);
    Screenshot::save(&page, Library);
    form.history->clearSelection();

    // The file cannot take its name, which a folder holds: the numbers stay, no history row.
    const QString target = folder.path() + "/a.b.txt";
    // 20 numbers exported in one file as a.b.txt get the name a.b_20.txt, which this folder takes.
    QVERIFY(QDir().mkdir(folder.path() + "/a.b_20.txt"));
    answerer.handle(chooseGrouping("radioButtonAll"), "from-page");
    answerer.chooseFile(target);
    answerer.pressButton(QDialogButtonBox::Ok, "export-failed");
    QTest::mouseClick(form.exportNumbers, Qt::LeftButton);
    waitForWork(form);
    // The grouping, file and error boxes bring the count from 1 to 4.
    KOV_TRY_COMPARE(answerer.answered(), 4);
    QCOMPARE(answerer.seenTitles().last(), QString("错误"));
    QVERIFY2(answerer.seenTexts().last().contains("a.b_20.txt"), qPrintable(answerer.seenTexts().last()));
    QCOMPARE(form.count->text(), QString("当前号码：20个"));
    QVERIFY(form.exportNumbers->isEnabled());
    QCOMPARE(form.history->rowCount(), 20);
    QCOMPARE(form.history->item(0, 1)->text(), QString("old20"));

    // Exported by carrier under the name chosen, its ".txt" taken off.
    answerer.handle(chooseGrouping("radioButtonCorp"), "from-page");
    answerer.chooseFile(target, "export-target");
    answerer.pressButton(QDialogButtonBox::Ok, "exported");
    DaysAround days;
    QTest::mouseClick(form.exportNumbers, Qt::LeftButton);
    waitForWork(form);
    // Three more boxes (grouping, file and result) make 7 in all.
    KOV_TRY_COMPARE(answerer.answered(), 7);
    days.close();
    QCOMPARE(answerer.seenTexts().last(), QString("导出完成!"));
    QCOMPARE(KOVDataBase::getExportDir(), folder.path());
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    // Carrier grouping puts all 20 numbers into one file named with the carrier and the count.
    QCOMPARE(files, QStringList{"a.b_移动_20.txt"});
    QStringList expected;
    for (const QString &segment : chosen) {
        for (int d = 0; d <= 9; ++d)
            expected << segment + QString(4, QChar('0' + d));
    }
    // The file holds one number per line with CRLF endings, in the order of the chosen segments.
    QCOMPARE(QString::fromLatin1(FileTest::content(folder.path() + "/a.b_移动_20.txt")).split("\r\n", Qt::SkipEmptyParts),
             expected);

    QCOMPARE(form.history->rowCount(), 20);
    const QString day = form.history->item(0, 0)->text();
    // The history date must be one of the days DaysAround saw between its creation and close.
    QVERIFY2(days.holds(QDate::fromString(day, "yyyy-MM-dd")), qPrintable(day));
    QCOMPARE(form.history->item(0, 1)->text(), QString("深圳等"));
    QCOMPARE(form.history->item(0, 2)->text(), QString("20"));
    // The new row keeps its segments in column 1's UserRole and its rule id in column 2's.
    QCOMPARE(form.history->item(0, 1)->data(Qt::UserRole).toString(), chosen.join(","));
    QCOMPARE(form.history->item(0, 2)->data(Qt::UserRole).toString(), QString("1"));
    QCOMPARE(form.history->item(19, 1)->text(), QString("old2"));

    // A successful export clears the numbers, and the page goes back to its empty state.
    QCOMPARE(form.count->text(), QString("当前号码：0个"));
    QVERIFY(form.help->isVisible());
    QVERIFY(form.numbers->isHidden());
    QVERIFY(!form.exportNumbers->isEnabled());
    QVERIFY(!form.clear->isEnabled());
    QVERIFY(form.build->isEnabled());

    // The history row's segments are now left out of the same build.
    clickRow(form.history, 0);
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(form.build, Qt::LeftButton);
    QCOMPARE(answerer.seenTexts().last(), QString("去重后，号段为空!"));
}

void tst_FormHelpme::quickQuery()
{
    DebugCapture capture;
    DialogAnswerer answerer;
    FormHelpme page;
    page.show();
    Page form(page);
    const QStringList place = KOVDataBase::getCityBySegment("1344567");
    QCOMPARE(place.size(), 3);

    // Six digits leave 添加 off, and the seventh makes a full segment and turns it on.
    QTest::keyClicks(form.segmentEdit, "134456");
    QVERIFY(!form.add->isEnabled());
    QTest::keyClicks(form.segmentEdit, "7");
    QVERIFY(form.add->isEnabled());

    // The reply fields are the segment, four figures, sample, recommendation and age. The page
    // puts the database's city for the segment in front of them.
    m_server->answerReturn("GetDySeg", reply(1, ",\"segChkInfo\":\"1344567,61,20,10,9,150,70,3\""));
    QTest::mouseClick(form.add, Qt::LeftButton);
    QVERIFY(!form.add->isEnabled());
    // One query at a time.
    form.segmentEdit->setText("1344567");
    QVERIFY(!form.add->isEnabled());
    KOV_TRY_VERIFY(form.add->isEnabled());
    QCOMPARE(page.getCurrentSegmentsInfo(),
             QList<QStringList>{QStringList({place.at(1), "1344567", "61", "20", "10", "9", "150", "70", "3"})});
    QCOMPARE(form.segments->item(0, 9)->text(), QString("61%"));
    QCOMPARE(form.segments->item(0, 15)->text(), QString("3天前"));
    QCOMPARE(m_server->requests().size(), 1);
    // The one request's first argument is the typed segment.
    QCOMPARE(m_server->requests().at(0).arguments.value(0).second, QString("1344567"));

    // Return sends the query as well, and the segment already in the table is not added twice.
    QTest::keyClick(form.segmentEdit, Qt::Key_Return);
    KOV_TRY_COMPARE(m_server->requests().size(), 2);
    KOV_TRY_VERIFY(form.add->isEnabled());
    QCOMPARE(form.segments->rowCount(), 1);

    // A reply with only five fields is refused with a format box and adds no row.
    m_server->answerReturn("GetDySeg", reply(1, ",\"segChkInfo\":\"1344567,61,20,10,9\""));
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(form.add, Qt::LeftButton);
    KOV_TRY_VERIFY(form.add->isEnabled());
    KOV_TRY_COMPARE(answerer.answered(), 1);
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{"参数无效或非法的数据格式"});
    QCOMPARE(form.segments->rowCount(), 1);

    // Code 0 gives the no-data box.
    m_server->answerReturn("GetDySeg", reply(0));
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(form.add, Qt::LeftButton);
    KOV_TRY_VERIFY(form.add->isEnabled());
    KOV_TRY_COMPARE(answerer.answered(), 2);
    QCOMPARE(answerer.seenTexts().last(), QString("没有该号段的数据!"));
    QCOMPARE(form.segments->rowCount(), 1);

    // Each of the four queries deletes itself once its thread has ended. "添加" comes back
    // before that (the thread's end is delivered after it), so the test waits: the deletion
    // belongs to this test, not to the next one that counts them.
    KOV_TRY_COMPARE(DebugCapture::countSystemLines(capture.lines(), "SegmentUpdate Destroyed."), 4);
}

void tst_FormHelpme::destroyingDuringWork()
{
    // The lines are the whole process's: the tests before this one wait for their own queries'
    // deletion.
    DebugCapture capture;
    // The page is deleted while its build runs and its button is still off.
    auto *building = new FormHelpme;
    building->show();
    building->fetchSegments(manySegments(1000));
    QTest::mouseClick(Page(*building).build, Qt::LeftButton);
    QVERIFY(!Page(*building).build->isEnabled());
    delete building;

    // A slow answer (about a second) that finishes: the page goes while the query waits for it.
    m_server->answerTrickle("GetDySeg", reply(0), 15);
    auto *querying = new FormHelpme;
    querying->show();
    QTest::keyClicks(Page(*querying).segmentEdit, "1344567");
    QTest::mouseClick(Page(*querying).add, Qt::LeftButton);
    KOV_TRY_COMPARE(m_server->requests().size(), 1);
    delete querying;
    // Both pages are gone, yet no query has been deleted, because the one that querying started
    // still waits on the slow reply.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormHelpme Destroyed."), 2);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "SegmentUpdate Destroyed."), 0);

    // The query outlives its page, ends with the answer and deletes itself.
    KOV_TRY_COMPARE(DebugCapture::countSystemLines(capture.lines(), "SegmentUpdate Destroyed."), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormHelpme)
#include "tst_FormHelpme.moc"
