/*
 * Checks the segment-length dialog: its title, an enabled OK, the Cancel text, and that
 * getSegmentLength() reports the spin box value held between 2 and 7. With the box untouched the
 * value is 7, and the screenshot shows it set to 5.
 */
#include <workbench/DialogSetSegment_p.h>

#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

class tst_DialogSetSegment : public QObject
{
    Q_OBJECT

private slots:
    void lengthFromTwoToSeven_data();
    void lengthFromTwoToSeven();
    void screenshot();
};

void tst_DialogSetSegment::lengthFromTwoToSeven_data()
{
    // set is the value put into the spin box, with -1 meaning it is not touched; length is what
    // getSegmentLength() must then return.
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("length");

    // Untouched, the dialog reports 7.
    QTest::newRow("untouched") << -1 << 7;
    // The spin box clamps to its range: 1 becomes 2, 8 becomes 7, and 4 inside the range stays 4.
    QTest::newRow("below") << 1 << 2;
    QTest::newRow("above") << 8 << 7;
    QTest::newRow("four") << 4 << 4;
}

void tst_DialogSetSegment::lengthFromTwoToSeven()
{
    QFETCH(int, set);
    QFETCH(int, length);

    DialogSetSegment dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("设定号段位数"));
    auto *buttons = dialog.findChild<QDialogButtonBox *>("buttonBox");
    QVERIFY(buttons->button(QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    // setValue() is called only for rows with a value; the untouched row reads the default.
    if (set >= 0)
        dialog.findChild<QSpinBox *>("spinBox")->setValue(set);
    QCOMPARE(dialog.getSegmentLength(), length);
}

void tst_DialogSetSegment::screenshot()
{
    DialogSetSegment dialog;
    dialog.show();
    dialog.findChild<QSpinBox *>("spinBox")->setValue(5);
    // The wait for exposure lets the dialog be painted before the screenshot, bounded by the time
    // left to the test.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestBound::remainingMs()));
    QVERIFY(Screenshot::save(&dialog, QStringLiteral("KOVVorn")));
}

KOV_WIDGET_TEST_MAIN(tst_DialogSetSegment)
#include "tst_DialogSetSegment.moc"
