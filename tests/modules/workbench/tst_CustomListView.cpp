/*
 * Clicks a shown CustomListView in three table rows and counts updateSelectedSegmentCount
 * emissions with a spy. The rows are a left click on an item, a left click on empty space and a
 * right click on empty space. The view is exposed before the spy and the click, so the press and
 * release reach a mapped viewport.
 */
#include <workbench/CustomListView_p.h>

#include <TestBound.h>
#include <WidgetTest.h>

#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

// The segment list asks for a recount of its selection after every mouse release.
class tst_CustomListView : public QObject
{
    Q_OBJECT

private slots:
    void everyReleaseAsksForARecount_data();
    void everyReleaseAsksForARecount();
};

void tst_CustomListView::everyReleaseAsksForARecount_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("onItem");

    QTest::newRow("left on an item") << int(Qt::LeftButton) << true;
    QTest::newRow("left on the empty area") << int(Qt::LeftButton) << false;
    QTest::newRow("right on the empty area") << int(Qt::RightButton) << false;
}

void tst_CustomListView::everyReleaseAsksForARecount()
{
    QFETCH(int, button);
    QFETCH(bool, onItem);

    QStringListModel segments({QStringLiteral("1390000"), QStringLiteral("1390001")});
    CustomListView view;
    view.setModel(&segments);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestBound::remainingMs()));
    QSignalSpy recount(&view, &CustomListView::updateSelectedSegmentCount);

    // (290, 190) lies inside the 300 by 200 view but below the two rows, so it hits no item.
    const QPoint at = onItem ? view.visualRect(segments.index(0)).center() : QPoint(290, 190);
    QTest::mouseClick(view.viewport(), Qt::MouseButton(button), Qt::NoModifier, at);
    QCOMPARE(recount.count(), 1);
    // Only a left click on an item selects; both clicks on empty space leave the selection empty.
    QCOMPARE(view.selectionModel()->selectedIndexes().size(), onItem && button == Qt::LeftButton ? 1 : 0);
}

KOV_WIDGET_TEST_MAIN(tst_CustomListView)
#include "tst_CustomListView.moc"
