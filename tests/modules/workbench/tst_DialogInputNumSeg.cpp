/*
 * Tests the dialog that asks for a number segment. Typed keys pass through the line edit's
 * filtering, getNumSeg reads back exactly what the edit holds, and the OK button is enabled only
 * while the edit holds a whole seven-digit segment.
 */
#include <workbench/DialogInputNumSeg_p.h>

#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class tst_DialogInputNumSeg : public QObject
{
    Q_OBJECT

private slots:
    void okFollowsAWholeSegment_data();
    void okFollowsAWholeSegment();
    void screenshot();
};

void tst_DialogInputNumSeg::okFollowsAWholeSegment_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");

    // Each row gives the keys typed, the text the edit must end with, and whether OK ends enabled.
    // A refused key is dropped on its own while later keys still land, so "1234567" loses only its
    // 2 and leaves six digits.
    QTest::newRow("nothing") << "" << "" << false;
    QTest::newRow("six digits") << "138001" << "138001" << false;
    QTest::newRow("whole segment") << "1380013" << "1380013" << true;
    // The eighth key is dropped, so the edit never holds more than seven digits.
    QTest::newRow("eighth digit") << "13800135" << "1380013" << true;
    QTest::newRow("prefix 123 refused") << "1234567" << "134567" << false;
    // The 2 after "14" is refused, as the 2 after "1" is in the row above; the later zeros still
    // go in.
    QTest::newRow("prefix 142 refused") << "1420000" << "140000" << false;
    QTest::newRow("letters") << "13a8" << "138" << false;
}

void tst_DialogInputNumSeg::okFollowsAWholeSegment()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(bool, ok);

    DialogInputNumSeg dialog;
    dialog.show();
    auto *edit = dialog.findChild<QLineEdit *>("numsegEdit");
    QPushButton *okButton = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
    QVERIFY(!okButton->isEnabled());
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), text);
    // getNumSeg returns the partial text too, not only a whole segment.
    QCOMPARE(dialog.getNumSeg(), text);
    QCOMPARE(okButton->isEnabled(), ok);
    if (ok) {
        // Removing one digit from a whole segment disables OK again, so the button follows the
        // text both ways.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(!okButton->isEnabled());
    }
}

void tst_DialogInputNumSeg::screenshot()
{
    DialogInputNumSeg dialog;
    dialog.show();
    // The title and both button captions are checked before the capture, which shows a whole
    // segment typed in.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("输入号段"));
    auto *buttons = dialog.findChild<QDialogButtonBox *>("buttonBox");
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QTest::keyClicks(dialog.findChild<QLineEdit *>("numsegEdit"), "1380013");
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestBound::remainingMs()));
    QVERIFY(Screenshot::save(&dialog, QStringLiteral("KOVVorn")));
}

KOV_WIDGET_TEST_MAIN(tst_DialogInputNumSeg)
#include "tst_DialogInputNumSeg.moc"
