/*
 * Exercises XCheckBoxHeaderView inside a QTableView through two data-driven tests. CheckTable
 * builds a 4 by 3 model with fixed section widths and connects the header's selected and
 * unselected signals to the view's selectAll and clearSelection, so a click can be checked both by
 * signal counts and by selected rows. CheckBoxRecorder is set as the header's style to capture
 * each check box the header draws. The second test compares that box against a 15-pixel square
 * placed 10 pixels into the check section, before and after a toggle.
 */
#include <core/widgets/XCheckBoxHeaderView.h>

#include <TestBound.h>

#include <QProxyStyle>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

// Records where and how the header asks the style to draw its check box.
class CheckBoxRecorder : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // Only check box drawing is kept, so other header painting leaves the lists untouched;
        // every call is still forwarded so painting goes on as normal.
        if (element == CE_CheckBox) {
            rects.append(option->rect);
            states.append(option->state);
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Both lists are mutable because drawControl is const; they grow in step, so the same index in
    // each belongs to one draw call.
    mutable QList<QRect> rects;
    mutable QList<QStyle::State> states;
};

// A table of 4 rows and 3 columns whose header carries the check box; the check box selects
// and unselects all rows.
struct CheckTable
{
    explicit CheckTable(int checkSection)
        : model(4, 3)
        , header(new XCheckBoxHeaderView(Qt::Horizontal, checkSection))
    {
        view.setModel(&model);
        view.setHorizontalHeader(header);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        QObject::connect(header, &XCheckBoxHeaderView::selected, &view, &QTableView::selectAll);
        QObject::connect(header, &XCheckBoxHeaderView::unselected, &view,
                         &QTableView::clearSelection);
        // Fixed widths make each section's offset known in advance: section 2 starts at 50 + 70 =
        // 120.
        header->resizeSection(0, 50);
        header->resizeSection(1, 70);
        header->resizeSection(2, 60);
        view.resize(300, 200);
    }

    void clickSection(int section)
    {
        // Twenty pixels past a section's start stays inside even the narrowest section, which is
        // 50 wide.
        const QPoint inside(header->sectionViewportPosition(section) + 20, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    }

    int selectedRows() const { return view.selectionModel()->selectedRows().size(); }

    QStandardItemModel model;
    QTableView view;
    XCheckBoxHeaderView *header;
};

} // namespace

class tst_XCheckBoxHeaderView : public QObject
{
    Q_OBJECT

private slots:
    void clicks_data();
    void clicks();
    void boxIsDrawnAtItsFixedPlace_data();
    void boxIsDrawnAtItsFixedPlace();
};

void tst_XCheckBoxHeaderView::clicks_data()
{
    // Clicks on a table whose check box is in section 1.
    QTest::addColumn<QList<int>>("sections");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("unselected");
    QTest::addColumn<int>("selectedRows");

    // With three clicks on section 1, the header emits selected, unselected, then selected, which
    // gives counts of 2 and 1, and all 4 rows end selected.
    QTest::newRow("check section selects all rows") << QList<int>{1} << 1 << 0 << 4;
    QTest::newRow("again unselects them") << QList<int>{1, 1} << 1 << 1 << 0;
    QTest::newRow("a third time selects them again") << QList<int>{1, 1, 1} << 2 << 1 << 4;
    // Sections 0 and 2 carry no box, so clicks there emit nothing and leave every row unselected.
    QTest::newRow("other sections do not toggle") << QList<int>{0, 2} << 0 << 0 << 0;
}

void tst_XCheckBoxHeaderView::clicks()
{
    QFETCH(QList<int>, sections);
    QFETCH(int, selected);
    QFETCH(int, unselected);
    QFETCH(int, selectedRows);

    // A fresh table for each data row means the box always starts unchecked.
    CheckTable table(1);
    QSignalSpy selectedSpy(table.header, &XCheckBoxHeaderView::selected);
    QSignalSpy unselectedSpy(table.header, &XCheckBoxHeaderView::unselected);
    table.view.show();
    // Clicks only reach the header viewport once the window is exposed; the wait is bounded by
    // what TestBound reports as remaining.
    QVERIFY(QTest::qWaitForWindowExposed(&table.view, TestBound::remainingMs()));

    for (int section : sections)
        table.clickSection(section);
    QCOMPARE(selectedSpy.count(), selected);
    QCOMPARE(unselectedSpy.count(), unselected);
    QCOMPARE(table.selectedRows(), selectedRows);
}

void tst_XCheckBoxHeaderView::boxIsDrawnAtItsFixedPlace_data()
{
    QTest::addColumn<int>("checkSection");
    QTest::addColumn<int>("left");

    QTest::newRow("first section") << 0 << 10;
    // left is 10 plus the widths of the sections before it: 10 + 50 + 70 = 130, so the box spans x
    // 130 to 144.
    QTest::newRow("third section adds the first two") << 2 << 10 + 50 + 70;
}

void tst_XCheckBoxHeaderView::boxIsDrawnAtItsFixedPlace()
{
    QFETCH(int, checkSection);
    QFETCH(int, left);

    CheckBoxRecorder style;
    CheckTable table(checkSection);
    table.header->setStyle(&style);
    table.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table.view, TestBound::remainingMs()));

    // grab renders the header offscreen, which calls drawControl on the recorder.
    table.header->grab();
    QVERIFY(!style.rects.isEmpty());
    // last() picks the most recent paint, since painting during show may also have been recorded.
    QCOMPARE(style.rects.last(), QRect(left, 5, 15, 15));
    // QRect's right and bottom are inclusive, so they are left + 15 - 1 and 5 + 15 - 1 = 19.
    QCOMPARE(style.rects.last().right(), left + 14);
    QCOMPARE(style.rects.last().bottom(), 19);
    QCOMPARE(style.states.last(), QStyle::State(QStyle::State_Off));

    table.clickSection(checkSection);
    // Clearing the lists after the click means the next grab alone shows the new state.
    style.rects.clear();
    style.states.clear();
    table.header->grab();
    QVERIFY(!style.states.isEmpty());
    QCOMPARE(style.states.last(), QStyle::State(QStyle::State_On));
    // Only the check section carries a box.
    for (const QRect &rect : qAsConst(style.rects))
        QCOMPARE(rect, QRect(left, 5, 15, 15));
}

QTEST_MAIN(tst_XCheckBoxHeaderView)
#include "tst_XCheckBoxHeaderView.moc"
