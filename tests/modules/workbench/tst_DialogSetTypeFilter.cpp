/*
 * Checks the number-type filter dialog. At start no choice is made: OK and both range edits are
 * disabled and getType() is empty. Choosing a carrier enables OK, disables the range edits and
 * makes getType() return that carrier's code. Choosing rangeRB enables the two edits, and OK waits
 * for an 11-digit number in each; the type is then "low-high" as typed. Form looks up the four
 * widgets every test reads and keeps raw pointers to them, so it is valid only while its dialog
 * lives.
 */
#include <workbench/DialogSetTypeFilter_p.h>

#include <DebugCapture.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Holds the OK button, both range edits and the range radio button of one dialog.
struct Form
{
    // Each widget is found by object name among the dialog's children.
    explicit Form(const QDialog &dialog)
        : ok(dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok))
        , from(dialog.findChild<QLineEdit *>("fromEdit"))
        , to(dialog.findChild<QLineEdit *>("toEdit"))
        , range(dialog.findChild<QRadioButton *>("rangeRB"))
    {
    }
    QPushButton *ok;
    QLineEdit *from;
    QLineEdit *to;
    QRadioButton *range;
};

} // namespace

class tst_DialogSetTypeFilter : public QObject
{
    Q_OBJECT

private slots:
    void startsWithoutChoice();
    void carrierEnablesOk_data();
    void carrierEnablesOk();
    void rangeNeedsTwoWholeNumbers();
    void prefixesOutsideTheMobileRangeCannotBeTyped();
    void screenshot();
};

void tst_DialogSetTypeFilter::startsWithoutChoice()
{
    // The capture spans the dialog's whole life; the inner braces end the dialog before the check,
    // so construction, showing and destruction must all write no debug output.
    DebugCapture capture;
    {
        DialogSetTypeFilter dialog;
        dialog.show();
        const Form form(dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("按照号码类型"));
        QVERIFY(!form.ok->isEnabled());
        QVERIFY(!form.from->isEnabled());
        QVERIFY(!form.to->isEnabled());
        QCOMPARE(form.ok->text(), QStringLiteral("确定"));
        // With no choice made, getType() is an empty string.
        QCOMPARE(dialog.getType(), QString());
    }
    QCOMPARE(capture.lines(), QStringList());
}

void tst_DialogSetTypeFilter::carrierEnablesOk_data()
{
    // button is the object name of the carrier's radio button; type is the code getType() must
    // return.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("type");

    QTest::newRow("China Mobile") << "cmccRB" << "CMCC";
    QTest::newRow("China Unicom") << "cutcRB" << "CUTC";
    QTest::newRow("China Telecom") << "ctccRB" << "CTCC";
}

void tst_DialogSetTypeFilter::carrierEnablesOk()
{
    QFETCH(QString, button);
    QFETCH(QString, type);

    DialogSetTypeFilter dialog;
    dialog.show();
    const Form form(dialog);
    // Range is chosen first so that the next checks show the carrier click disabling the edits
    // again.
    QTest::mouseClick(form.range, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(form.from->isEnabled());
    QTest::mouseClick(dialog.findChild<QRadioButton *>(button), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(form.ok->isEnabled());
    QVERIFY(!form.from->isEnabled());
    QVERIFY(!form.to->isEnabled());
    // Each carrier button yields its own fixed code.
    QCOMPARE(dialog.getType(), type);
}

void tst_DialogSetTypeFilter::rangeNeedsTwoWholeNumbers()
{
    DialogSetTypeFilter dialog;
    dialog.show();
    const Form form(dialog);
    QTest::mouseClick(form.range, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Choosing range alone leaves OK disabled until both edits hold complete numbers.
    QVERIFY(!form.ok->isEnabled());
    // An 11-digit lower bound with an empty upper one keeps OK off.
    QTest::keyClicks(form.from, "13900000000");
    QVERIFY(!form.ok->isEnabled());
    // Ten digits in the upper edit are not enough; the eleventh, typed next, enables OK.
    QTest::keyClicks(form.to, "1380000000");
    QVERIFY(!form.ok->isEnabled());
    QTest::keyClicks(form.to, "0");
    QVERIFY(form.ok->isEnabled());
    // Low above high, as typed.
    QCOMPARE(dialog.getType(), QStringLiteral("13900000000-13800000000"));
    // 23 characters: 11 digits, the hyphen, then 11 digits.
    QCOMPARE(dialog.getType().size(), 23);
    // Backspace takes the last digit off the lower bound, so it is no longer complete and OK turns
    // off until the digit is typed back.
    QTest::keyClick(form.from, Qt::Key_Backspace);
    QVERIFY(!form.ok->isEnabled());
    QTest::keyClicks(form.from, "0");

    // A carrier and back: the texts stay, OK at once.
    QTest::mouseClick(dialog.findChild<QRadioButton *>("cmccRB"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(form.range, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Back on range, both edits still hold complete numbers, so OK is enabled without typing
    // anything.
    QVERIFY(form.ok->isEnabled());
    QCOMPARE(dialog.getType(), QStringLiteral("13900000000-13800000000"));
}

void tst_DialogSetTypeFilter::prefixesOutsideTheMobileRangeCannotBeTyped()
{
    DialogSetTypeFilter dialog;
    dialog.show();
    const Form form(dialog);
    QTest::mouseClick(form.range, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The edits refuse any character that would make a prefix outside their accepted range; of
    // "12" only "1" is kept.
    QTest::keyClicks(form.from, "12");
    QCOMPARE(form.from->text(), QStringLiteral("1"));
    QTest::keyClicks(form.to, "16100000000");
    // A number starting 161 cannot be typed into the upper edit either; what the edit does keep is
    // not checked.
    QVERIFY(!form.to->text().startsWith(QLatin1String("161")));
}

void tst_DialogSetTypeFilter::screenshot()
{
    DialogSetTypeFilter dialog;
    dialog.show();
    const Form form(dialog);
    QTest::mouseClick(form.range, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Two complete bounds, so the screenshot shows OK enabled.
    QTest::keyClicks(form.from, "13800000000");
    QTest::keyClicks(form.to, "13899999999");
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestBound::remainingMs()));
    QVERIFY(Screenshot::save(&dialog, QStringLiteral("KOVVorn")));
}

KOV_WIDGET_TEST_MAIN(tst_DialogSetTypeFilter)
#include "tst_DialogSetTypeFilter.moc"
