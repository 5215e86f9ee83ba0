/*
 * Tests the dialog that builds number filters from ticked features. Each ticked check box adds one
 * regular expression to getRegExpList, with its parameters taken from spin boxes or a digit-string
 * edit. The OK button is enabled only when at least one feature is ticked and, if the string
 * feature is ticked, the edit holds digits. The helpers fetch the OK button and tick a box by
 * name, and the tests compare the resulting pattern list and OK state.
 */
#include <workbench/DialogSetComboFilter_p.h>

#include <core/engine/NumberReg.h>

#include <DebugCapture.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

QPushButton *okOf(const QDialog &dialog)
{
    return dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
}

// Clicks at (5, 5) inside the box, near its indicator. Each click toggles it, so a second click
// unticks it.
void tick(const QDialog &dialog, const QString &box)
{
    QTest::mouseClick(dialog.findChild<QCheckBox *>(box), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

} // namespace

class tst_DialogSetComboFilter : public QObject
{
    Q_OBJECT

private slots:
    void startsWithNothingTicked();
    void patternsOfTheTickedFeatures_data();
    void patternsOfTheTickedFeatures();
    void okFollowsTheTicksAndTheDigitString_data();
    void okFollowsTheTicksAndTheDigitString();
    void focusStaysInTheDigitString();
    void screenshot();
};

void tst_DialogSetComboFilter::startsWithNothingTicked()
{
    // Building, showing and destroying the dialog writes no debug line at all.
    DebugCapture capture;
    {
        DialogSetComboFilter dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("按照组合特征"));
        QVERIFY(!okOf(dialog)->isEnabled());
        // The parameter widgets start disabled while their boxes are unticked.
        for (const char *name : {"speciEdit", "howmuchSB", "howmuch1SB", "whichSB"})
            QVERIFY2(!dialog.findChild<QWidget *>(name)->isEnabled(), name);
        QVERIFY(!dialog.findChild<QWidget *>("regCB")->isVisible());
        QVERIFY(!dialog.findChild<QWidget *>("regEdit")->isVisible());
        // The run length ranges from 2 to 10, the repeat count starts at 1, and the repeated digit
        // goes up to 9.
        QCOMPARE(dialog.findChild<QSpinBox *>("howmuchSB")->minimum(), 2);
        QCOMPARE(dialog.findChild<QSpinBox *>("howmuchSB")->maximum(), 10);
        QCOMPARE(dialog.findChild<QSpinBox *>("howmuch1SB")->value(), 1);
        QCOMPARE(dialog.findChild<QSpinBox *>("whichSB")->maximum(), 9);
        QCOMPARE(dialog.getRegExpList(), QStringList());
    }
    QCOMPARE(capture.lines(), QStringList());
}

void tst_DialogSetComboFilter::patternsOfTheTickedFeatures_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("patterns");

    // Digit 5 at least three times gives three 5s among free digits; a run of three uses the
    // captured digit twice more through \1.
    QTest::newRow("M = 3, D = 5") << QStringList{"morexCB"} << QStringList{"howmuch1SB=3", "whichSB=5"}
                                  << QStringList{"\\d*5\\d*5\\d*5\\d*"};
    QTest::newRow("N = 3") << QStringList{"xxxCB"} << QStringList{"howmuchSB=3"} << QStringList{"\\d*(\\d)\\1\\1\\d*"};
    QTest::newRow("520") << QStringList{"speciCB"} << QStringList{"speciEdit=520"} << QStringList{"\\d*520\\d*"};
    // The boxes are ticked in one order, but the patterns come out in the dialog's own order: AAA,
    // ABAB, AAAAAA, then ABCDEFG.
    QTest::newRow("endings in their order")
        << QStringList{"abcdefgCB", "lastababCB", "lastaaaCB", "aaaaaaCB"} << QStringList()
        << QStringList{NumberReg::getLastAAA().pattern(), NumberReg::getLastABAB().pattern(),
                       NumberReg::getLastAAAAAA().pattern(), NumberReg::getLastABCDEFG().pattern()};
    // Unset parameters take their defaults: run length 2 gives (\d)\1, and count 1 of digit 0
    // gives \d*0\d*. The string comes first, then the run, then the count, whatever order the
    // boxes were ticked in.
    QTest::newRow("string before run before count") << QStringList{"morexCB", "xxxCB", "speciCB"}
                                                    << QStringList{"speciEdit=8"}
                                                    << QStringList{"\\d*8\\d*", "\\d*(\\d)\\1\\d*", "\\d*0\\d*"};
}

void tst_DialogSetComboFilter::patternsOfTheTickedFeatures()
{
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, values);
    QFETCH(QStringList, patterns);

    DialogSetComboFilter dialog;
    dialog.show();
    for (const QString &box : boxes)
        tick(dialog, box);
    for (const QString &value : values) {
        const QString name = value.section('=', 0, 0);
        // Each value is "name=value": a spin box of that name gets the number, and any other name
        // is a line edit into which the value is typed.
        if (auto *spin = dialog.findChild<QSpinBox *>(name))
            spin->setValue(value.section('=', 1).toInt());
        else
            QTest::keyClicks(dialog.findChild<QLineEdit *>(name), value.section('=', 1));
    }
    QVERIFY(okOf(dialog)->isEnabled());
    QCOMPARE(dialog.getRegExpList(), patterns);
    for (const QString &pattern : patterns)
        QVERIFY(QRegExp(pattern).isValid());
}

void tst_DialogSetComboFilter::okFollowsTheTicksAndTheDigitString_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<bool>("ok");

    // Ticking the same box twice unticks it, leaving OK off. A ticked string feature with an empty
    // edit keeps OK off even when another feature is ticked. The edit refuses letters, so "ab"
    // leaves it empty.
    QTest::newRow("nothing ticked") << QStringList() << "" << false;
    QTest::newRow("an ending") << QStringList{"lastabcdCB"} << "" << true;
    QTest::newRow("an ending ticked twice") << QStringList{"lastabcdCB", "lastabcdCB"} << "" << false;
    QTest::newRow("string, empty edit") << QStringList{"speciCB"} << "" << false;
    QTest::newRow("string, empty edit, ending") << QStringList{"lastaaaCB", "speciCB"} << "" << false;
    QTest::newRow("string, empty edit, run") << QStringList{"xxxCB", "speciCB"} << "" << false;
    QTest::newRow("string, one digit") << QStringList{"speciCB"} << "7" << true;
    QTest::newRow("string, letters") << QStringList{"speciCB"} << "ab" << false;
}

void tst_DialogSetComboFilter::okFollowsTheTicksAndTheDigitString()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, digits);
    QFETCH(bool, ok);

    DialogSetComboFilter dialog;
    dialog.show();
    for (const QString &box : boxes)
        tick(dialog, box);
    QTest::keyClicks(dialog.findChild<QLineEdit *>("speciEdit"), digits);
    QCOMPARE(okOf(dialog)->isEnabled(), ok);
}

void tst_DialogSetComboFilter::focusStaysInTheDigitString()
{
    DialogSetComboFilter dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog, TestBound::remainingMs()));
    tick(dialog, "speciCB");
    auto *edit = dialog.findChild<QLineEdit *>("speciEdit");
    edit->setFocus();
    // Twelve digits typed: the edit keeps the first 11 and drops the twelfth, and focus never
    // leaves the edit.
    QTest::keyClicks(edit, "123456789012");
    QCOMPARE(edit->text(), QStringLiteral("12345678901"));
    QCOMPARE(QApplication::focusWidget(), edit);
    QVERIFY(okOf(dialog)->isEnabled());
}

void tst_DialogSetComboFilter::screenshot()
{
    DialogSetComboFilter dialog;
    dialog.show();
    // The capture shows a digit string and two endings ticked.
    tick(dialog, "speciCB");
    QTest::keyClicks(dialog.findChild<QLineEdit *>("speciEdit"), "520");
    tick(dialog, "lastaabbCB");
    tick(dialog, "lastababCB");
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestBound::remainingMs()));
    QVERIFY(Screenshot::save(&dialog, QStringLiteral("KOVVorn")));
}

KOV_WIDGET_TEST_MAIN(tst_DialogSetComboFilter)
#include "tst_DialogSetComboFilter.moc"
