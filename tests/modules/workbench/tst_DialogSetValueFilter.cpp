/*
 * Checks the number-value filter dialog. Its edits digi2Edit to digi11Edit each take one digit,
 * and getRegExp() builds an anchored expression from them: "1", then each digit's fixed value or
 * \d when its edit is empty. Typed keys are filtered per position; an accepted digit or a
 * Backspace moves the focus to the next edit, and the last edit keeps it. digit() finds an edit by
 * its position number.
 */
#include <workbench/DialogSetValueFilter_p.h>

#include <DebugCapture.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Finds the edit of digit n by the name digi<n>Edit; the tests use n from 2 to 11, and every
// expression starts with a literal 1.
QLineEdit *digit(const QDialog &dialog, int n)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("digi%1Edit").arg(n));
}

} // namespace

class tst_DialogSetValueFilter : public QObject
{
    Q_OBJECT

private slots:
    void startsEmptyWithOkEnabled();
    void expressionOfTheFixedDigits_data();
    void expressionOfTheFixedDigits();
    void editsTakeOneAllowedDigit_data();
    void editsTakeOneAllowedDigit();
    void editsMoveTheFocusOn();
    void screenshot();
};

void tst_DialogSetValueFilter::startsEmptyWithOkEnabled()
{
    // The capture spans the dialog's whole life, ended by the inner braces, so neither building
    // nor destroying it may write debug output.
    DebugCapture capture;
    {
        DialogSetValueFilter dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("按照号码数值"));
        auto *buttons = dialog.findChild<QDialogButtonBox *>("buttonBox");
        // Unlike the type filter, OK is enabled from the start: an empty dialog is a valid filter
        // matching every number.
        QVERIFY(buttons->button(QDialogButtonBox::Ok)->isEnabled());
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        // All ten edits, digits 2 to 11, start empty.
        for (int n = 2; n <= 11; ++n)
            QVERIFY(digit(dialog, n)->text().isEmpty());
    }
    QCOMPARE(capture.lines(), QStringList());
}

void tst_DialogSetValueFilter::expressionOfTheFixedDigits_data()
{
    // digits holds entries "position=text" set into the edits in order; pattern is the expected
    // expression text.
    QTest::addColumn<QStringList>("digits");
    QTest::addColumn<QString>("pattern");

    // any is one regular-expression digit class; the doubled backslash is C++ escaping, so the
    // pattern holds a single backslash.
    const QString any = QStringLiteral("\\d");
    // No digit fixed: "^1" plus ten \d plus "$", an 11-digit number starting with 1.
    QTest::newRow("none") << QStringList() << "^1" + any.repeated(10) + "$";
    // Digits 2 and 11 fixed: "^13", eight \d for digits 3 to 10, then "8$".
    QTest::newRow("digit 2 = 3, digit 11 = 8") << QStringList{"2=3", "11=8"} << "^13" + any.repeated(8) + "8$";
    // With every digit fixed the expression is the literal number, here 13800138000.
    QTest::newRow("all") << QStringList{"2=3", "3=8", "4=0", "5=0", "6=1", "7=3", "8=8", "9=0", "10=0", "11=0"}
                         << "^13800138000$";
    // A later entry for the same position replaces the earlier one; setting it empty brings the \d
    // back.
    QTest::newRow("filled then cleared") << QStringList{"5=7", "5="} << "^1" + any.repeated(10) + "$";
}

void tst_DialogSetValueFilter::expressionOfTheFixedDigits()
{
    QFETCH(QStringList, digits);
    QFETCH(QString, pattern);

    DialogSetValueFilter dialog;
    for (const QString &entry : digits)
        digit(dialog, entry.section('=', 0, 0).toInt())->setText(entry.section('=', 1));
    const QRegExp expression = dialog.getRegExp();
    QCOMPARE(expression.pattern(), pattern);
    // The expression is case-sensitive and uses the plain RegExp syntax, so "\d" keeps its
    // regular-expression meaning.
    QCOMPARE(expression.caseSensitivity(), Qt::CaseSensitive);
    QCOMPARE(expression.patternSyntax(), QRegExp::RegExp);
}

void tst_DialogSetValueFilter::editsTakeOneAllowedDigit_data()
{
    QTest::addColumn<int>("position");
    // typed is the key sequence sent to the edit at position; text is what the edit must then
    // hold.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");

    // Digit 2 refuses 0, 1 and 2 and takes 3 to 9; digit 7 takes 0; letters are refused at both
    // positions.
    QTest::newRow("digit 2: 0") << 2 << "0" << "";
    QTest::newRow("digit 2: 1") << 2 << "1" << "";
    QTest::newRow("digit 2: 2") << 2 << "2" << "";
    QTest::newRow("digit 2: letter") << 2 << "a" << "";
    QTest::newRow("digit 2: 3") << 2 << "3" << "3";
    QTest::newRow("digit 2: 9") << 2 << "9" << "9";
    QTest::newRow("digit 7: 0") << 7 << "0" << "0";
    QTest::newRow("digit 7: letter") << 7 << "x" << "";
}

void tst_DialogSetValueFilter::editsTakeOneAllowedDigit()
{
    QFETCH(int, position);
    QFETCH(QString, typed);
    QFETCH(QString, text);

    DialogSetValueFilter dialog;
    dialog.show();
    // The window must be active for setFocus() and the focus checks below to take effect.
    QVERIFY(QTest::qWaitForWindowActive(&dialog, TestBound::remainingMs()));
    QLineEdit *edit = digit(dialog, position);
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), text);
    // A refused key leaves the focus where it is.
    QCOMPARE(QApplication::focusWidget() == edit, text.isEmpty());
    // A second character is refused; an allowed one goes into an empty edit.
    QTest::keyClicks(edit, "5");
    // If the first key was refused the edit is still empty and takes the 5; if it was taken the
    // edit already holds one character and keeps it.
    QCOMPARE(edit->text(), text.isEmpty() ? QStringLiteral("5") : text);
}

void tst_DialogSetValueFilter::editsMoveTheFocusOn()
{
    DialogSetValueFilter dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog, TestBound::remainingMs()));
    digit(dialog, 5)->setFocus();
    // A digit typed into digit 5 moves the focus to digit 6.
    QTest::keyClick(digit(dialog, 5), Qt::Key_4);
    QCOMPARE(QApplication::focusWidget(), digit(dialog, 6));
    digit(dialog, 5)->setFocus();
    // Backspace clears digit 5 and also moves the focus on to digit 6.
    QTest::keyClick(digit(dialog, 5), Qt::Key_Backspace);
    QVERIFY(digit(dialog, 5)->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), digit(dialog, 6));
    digit(dialog, 11)->setFocus();
    // Digit 11 has no next edit, so the focus stays on it after a digit.
    QTest::keyClick(digit(dialog, 11), Qt::Key_8);
    QCOMPARE(QApplication::focusWidget(), digit(dialog, 11));
}

void tst_DialogSetValueFilter::screenshot()
{
    DialogSetValueFilter dialog;
    dialog.show();
    // The screenshot shows digits 2, 3 and 11 filled and the rest empty.
    digit(dialog, 2)->setText("3");
    digit(dialog, 3)->setText("8");
    digit(dialog, 11)->setText("8");
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestBound::remainingMs()));
    QVERIFY(Screenshot::save(&dialog, QStringLiteral("KOVVorn")));
}

KOV_WIDGET_TEST_MAIN(tst_DialogSetValueFilter)
#include "tst_DialogSetValueFilter.moc"
