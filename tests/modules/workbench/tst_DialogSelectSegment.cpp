/*
 * Tests the segment-selection dialog. It has a region tree of provinces with their cities, radio
 * buttons that filter the picked city's segments by carrier or by a typed start and end, and
 * labels that total the listed and the selected segments at 10000 numbers per segment. The helpers
 * find a city two levels down the tree model, click it as a user would, and read back the list
 * view's rows. initTestCase trims the database so lookups stay quick. Most tests then click 深圳
 * before touching a carrier button, because a carrier chosen with no city only raises a prompt.
 */
#include <workbench/DialogSelectSegment_p.h>

#include <database/KOVDataBase.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <KeyWalk.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Name passed to Screenshot::save for the capture.
const QString kLibrary = QStringLiteral("KOVVorn");
// Exact text of the prompt raised when a carrier is chosen with no city picked.
const QString kNoCity = QStringLiteral("请点击左侧的树形菜单，选择城市后才能显示数据!");
const QString kCity = QStringLiteral("深圳");

// Takes each top-level row as a province and searches only its direct children. It returns the
// first child whose display text equals city, or an invalid index when there is none or model is
// null.
QModelIndex cityIndex(const QAbstractItemModel *model, const QString &city)
{
    for (int p = 0; model && p < model->rowCount(); ++p) {
        const QModelIndex province = model->index(p, 0);
        for (int c = 0; c < model->rowCount(province); ++c) {
            if (model->index(c, 0, province).data().toString() == city)
                return model->index(c, 0, province);
        }
    }
    return QModelIndex();
}

// Expands the parent first so the row can be shown, scrolls it into view, then clicks the centre
// of its rect in the viewport, so the view's own mouse handling picks the row.
void clickIndex(QTreeView *tree, const QModelIndex &index)
{
    if (index.parent().isValid())
        tree->expand(index.parent());
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
}

// Finds a dialog child by object name and type, or null when none matches.
template <typename Widget>
Widget *child(const QWidget &dialog, const char *name)
{
    return dialog.findChild<Widget *>(QLatin1String(name));
}

// Display text of column 0 of each row, in row order.
QStringList listed(const QListView *list)
{
    QStringList segments;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        segments.append(list->model()->index(row, 0).data().toString());
    return segments;
}

} // namespace

class tst_DialogSelectSegment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsWithTheRegionTreeAndTheSegmentTotal();
    void carrierBeforeACityIsRefused();
    void provinceClickForgetsTheCity();
    void enterOnACityListsItsSegments();
    void carriersListTheirSegments_data();
    void carriersListTheirSegments();
    void rangeLoadsOnItsSeventhDigit();
    void selectionIsCountedOnRelease();
    void destructionIsLogged();

private:
    DbTestFixture m_db;
};

void tst_DialogSelectSegment::initTestCase()
{
    QVERIFY(m_db.isOpen());
    // The dialog lists what the city's rows hold, whatever the other cities hold: one of their
    // segments in 64 keeps every lookup's scan short.
    QVERIFY(SqlTest::exec(QStringLiteral("delete from num.MSEG where city <> '") + kCity
                          + QStringLiteral("' and rowid % 64 <> 0")));
    // Compacts the num database after the mass delete.
    QVERIFY(SqlTest::exec(QStringLiteral("VACUUM num")));
    // The range test lists the city's first 25 segments, so the trimmed data must keep at least
    // that many.
    QVERIFY(KOVDataBase::getSegmentByCityAll(kCity).size() >= 25);
}

void tst_DialogSelectSegment::startsWithTheRegionTreeAndTheSegmentTotal()
{
    DebugCapture capture;
    DialogSelectSegment dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("导入号段"));
    // Equal minimum and maximum sizes fix the dialog at 650 by 490.
    QCOMPARE(dialog.minimumSize(), QSize(650, 490));
    QCOMPARE(dialog.maximumSize(), QSize(650, 490));
    QVERIFY(child<QRadioButton>(dialog, "allRB")->isChecked());
    QCOMPARE(child<QLabel>(dialog, "labelCount")->text(),
             QStringLiteral("共%1个号段").arg(KOVDataBase::getSegCount()));
    auto *buttons = child<QDialogButtonBox>(dialog, "buttonBox");
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

    const QAbstractItemModel *regions = child<QTreeView>(dialog, "treeView")->model();
    QCOMPARE(regions->headerData(0, Qt::Horizontal).toString(), QStringLiteral("号码地区"));
    const QList<QStringList> info = KOVDataBase::getRegionInfo();
    // getRegionInfo holds cities in its first list and their provinces, index for index, in the
    // second. The tree has one top-level row per distinct province.
    QCOMPARE(regions->rowCount(), info.at(1).toSet().size());
    QVERIFY(cityIndex(regions, kCity).isValid());
    // One line per city row, with the city and its province in quotes.
    const int i = info.at(0).indexOf(kCity);
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(),
                                            QStringLiteral("\"%1\" \"%2\"").arg(kCity, info.at(1).at(i))),
             1);
    // Nothing is selected when the dialog opens.
    QCOMPARE(dialog.getSelectedSegments(), QStringList());
}

void tst_DialogSelectSegment::carrierBeforeACityIsRefused()
{
    DialogSelectSegment dialog;
    dialog.show();
    DialogAnswerer answerer;
    // The answerer presses OK on the message box the carrier click raises, recording its title and
    // text.
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(child<QRadioButton>(dialog, "cmccRB"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("提示")});
    QCOMPARE(answerer.seenTexts(), QStringList{kNoCity});
    QCOMPARE(dialog.findChild<QListView *>()->model()->rowCount(), 0);
}

void tst_DialogSelectSegment::provinceClickForgetsTheCity()
{
    DialogSelectSegment dialog;
    dialog.show();
    auto *tree = child<QTreeView>(dialog, "treeView");
    const QModelIndex city = cityIndex(tree->model(), kCity);
    clickIndex(tree, city);
    const QStringList segments = KOVDataBase::getSegmentByCityAll(kCity);
    QCOMPARE(listed(dialog.findChild<QListView *>()), segments);

    // Clicking the province after the city leaves the list as it was, but the dialog no longer
    // counts a city as picked. The next carrier click raises the prompt and the list keeps the
    // city's segments.
    clickIndex(tree, city.parent());
    QCOMPARE(listed(dialog.findChild<QListView *>()), segments);
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(child<QRadioButton>(dialog, "ctccRB"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts(), QStringList{kNoCity});
    QCOMPARE(listed(dialog.findChild<QListView *>()), segments);
}

// The arrows move over the tree; Enter on a city lists it as a click does, and confirms
// nothing: the dialog stays open.
void tst_DialogSelectSegment::enterOnACityListsItsSegments()
{
    DialogSelectSegment dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog, TestBound::remainingMs()));
    auto *tree = child<QTreeView>(dialog, "treeView");
    tree->setFocus(Qt::TabFocusReason);
    // KeyWalk::treeTo reaches the city with arrow keys; only making it current lists nothing yet.
    QVERIFY(KeyWalk::treeTo(tree, cityIndex(tree->model(), kCity)));
    QVERIFY(listed(dialog.findChild<QListView *>()).isEmpty());
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(listed(dialog.findChild<QListView *>()), KOVDataBase::getSegmentByCityAll(kCity));
    QVERIFY(dialog.isVisible());
    // result stays 0, its value before any accept or reject.
    QCOMPARE(dialog.result(), 0);
}

void tst_DialogSelectSegment::carriersListTheirSegments_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("corp");

    // An empty corp stands for the all button, checked against every segment of the city.
    QTest::newRow("all") << "allRB" << QString();
    QTest::newRow("China Mobile") << "cmccRB" << "CMCC";
    QTest::newRow("China Unicom") << "cutcRB" << "CUTC";
    QTest::newRow("China Telecom") << "ctccRB" << "CTCC";
}

void tst_DialogSelectSegment::carriersListTheirSegments()
{
    QFETCH(QString, button);
    QFETCH(QString, corp);

    DialogSelectSegment dialog;
    dialog.show();
    clickIndex(child<QTreeView>(dialog, "treeView"), cityIndex(child<QTreeView>(dialog, "treeView")->model(), kCity));
    QTest::mouseClick(dialog.findChild<QRadioButton *>(button), Qt::LeftButton);
    const QStringList expected = corp.isEmpty() ? KOVDataBase::getSegmentByCityAll(kCity)
                                                : KOVDataBase::getSegmentByCityAndCorp(kCity, corp);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(listed(dialog.findChild<QListView *>()), expected);
    // Each segment counts 10000 numbers, so 25 listed segments read 250000.
    QCOMPARE(child<QLabel>(dialog, "totalLabel")->text(),
             QStringLiteral("总计：[%1]个号段,共[%2]个号码").arg(expected.size()).arg(expected.size() * 10000));
}

void tst_DialogSelectSegment::rangeLoadsOnItsSeventhDigit()
{
    const QStringList all = KOVDataBase::getSegmentByCityAll(kCity);
    DialogSelectSegment dialog;
    dialog.show();
    auto *tree = child<QTreeView>(dialog, "treeView");
    clickIndex(tree, cityIndex(tree->model(), kCity));
    QTest::mouseClick(child<QRadioButton>(dialog, "cmccRB"), Qt::LeftButton);
    const QStringList cmcc = listed(dialog.findChild<QListView *>());

    QTest::mouseClick(child<QRadioButton>(dialog, "selfRB"), Qt::LeftButton);
    // With the range button checked, the start is the city's first segment.
    QTest::keyClicks(child<QLineEdit>(dialog, "startEdit"), all.at(0));
    // Only six digits of the end: the list still shows what the carrier filter left.
    QTest::keyClicks(child<QLineEdit>(dialog, "endEdit"), all.at(24).left(6));
    QCOMPARE(listed(dialog.findChild<QListView *>()), cmcc);
    // The seventh digit completes the end and loads every segment from start to end inclusive,
    // here the first 25.
    QTest::keyClicks(child<QLineEdit>(dialog, "endEdit"), all.at(24).right(1));
    QCOMPARE(listed(dialog.findChild<QListView *>()), all.mid(0, 25));
    QCOMPARE(child<QLabel>(dialog, "totalLabel")->text(), QStringLiteral("总计：[25]个号段,共[250000]个号码"));

    // A start after the end lists nothing.
    child<QLineEdit>(dialog, "startEdit")->setText(all.at(25));
    QCOMPARE(listed(dialog.findChild<QListView *>()), QStringList());
    QCOMPARE(child<QLabel>(dialog, "totalLabel")->text(), QStringLiteral("总计：[0]个号段,共[0]个号码"));
}

void tst_DialogSelectSegment::selectionIsCountedOnRelease()
{
    const QStringList all = KOVDataBase::getSegmentByCityAll(kCity);
    DialogSelectSegment dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestBound::remainingMs()));
    auto *tree = child<QTreeView>(dialog, "treeView");
    clickIndex(tree, cityIndex(tree->model(), kCity));
    auto *list = dialog.findChild<QListView *>();
    // Ctrl-clicks add rows 0, 2 and 4 to the selection one by one; each click is a press followed
    // by a release.
    for (int row : {0, 2, 4}) {
        const QModelIndex index = list->model()->index(row, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualRect(index).center());
    }
    // Three selected segments give 3 and 30000; getSelectedSegments returns them in row order.
    QCOMPARE(child<QLabel>(dialog, "selectLabel")->text(), QStringLiteral("选中：[3]个号段,共[30000]个号码"));
    QCOMPARE(dialog.getSelectedSegments(), (QStringList{all.at(0), all.at(2), all.at(4)}));
    QVERIFY(Screenshot::save(&dialog, kLibrary));
}

void tst_DialogSelectSegment::destructionIsLogged()
{
    DebugCapture capture;
    {
        // The destructor writes the "DialogSelectSegment Destroyed." line exactly once.
        DialogSelectSegment dialog;
    }
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), QStringLiteral("DialogSelectSegment Destroyed.")), 1);
}

KOV_WIDGET_TEST_MAIN(tst_DialogSelectSegment)
#include "tst_DialogSelectSegment.moc"
