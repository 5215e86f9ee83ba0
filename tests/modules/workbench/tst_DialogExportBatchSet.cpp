/*
 * Drives DialogExportBatchSet through child widgets found by object name. A fresh dialog is
 * checked for its title, its button texts, the hidden allCB box and its auto-group default. Typed
 * text is checked against what quatityEdit keeps, along with whether Ok is enabled. A screenshot
 * is taken of a dialog holding a six-digit size. The data rows show the rules of the edit: one to
 * seven digits, no leading zero and no letters. The batch size is read only when Ok is enabled.
 */
#include <workbench/DialogExportBatchSet_p.h>

#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class tst_DialogExportBatchSet : public QObject
{
    Q_OBJECT

private slots:
    void startsWithOkDisabledAndEveryBatch();
    void takesOneToSevenDigitsWithoutLeadingZero_data();
    void takesOneToSevenDigitsWithoutLeadingZero();
    void screenshot();
};

void tst_DialogExportBatchSet::startsWithOkDisabledAndEveryBatch()
{
    DialogExportBatchSet dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("设定分组"));
    auto *buttons = dialog.findChild<QDialogButtonBox *>("buttonBox");
    QVERIFY(!buttons->button(QDialogButtonBox::Ok)->isEnabled());
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    // allCB stays hidden even after the dialog is shown.
    QVERIFY(!dialog.findChild<QCheckBox *>("allCB")->isVisible());
    QVERIFY(dialog.isAutoGroup());
}

void tst_DialogExportBatchSet::takesOneToSevenDigitsWithoutLeadingZero_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");

    QTest::newRow("1") << "1" << "1" << true;
    QTest::newRow("9999999") << "9999999" << "9999999" << true;
    // The eighth digit is refused, leaving seven digits.
    QTest::newRow("eighth digit") << "99999999" << "9999999" << true;
    // A lone 0 is refused, so the edit stays empty and Ok stays disabled.
    QTest::newRow("leading zero") << "0" << "" << false;
    // Only the leading 0 is refused, and the following digits are kept: "0500" becomes "500".
    QTest::newRow("leading zero then digits") << "0500" << "500" << true;
    // The letter is dropped and the digit before it is kept.
    QTest::newRow("letters") << "5a" << "5" << true;
}

void tst_DialogExportBatchSet::takesOneToSevenDigitsWithoutLeadingZero()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(bool, ok);

    DialogExportBatchSet dialog;
    dialog.show();
    auto *edit = dialog.findChild<QLineEdit *>("quatityEdit");
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), text);
    QCOMPARE(dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled(), ok);
    // getBatchSize is checked only when Ok is enabled; for the "0500" row it must be 500.
    if (ok)
        QCOMPARE(dialog.getBatchSize(), text.toInt());
}

void tst_DialogExportBatchSet::screenshot()
{
    DialogExportBatchSet dialog;
    dialog.show();
    QTest::keyClicks(dialog.findChild<QLineEdit *>("quatityEdit"), "100000");
    // The dialog must be exposed before the capture, so the screenshot shows a painted window.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestBound::remainingMs()));
    QVERIFY(Screenshot::save(&dialog, QStringLiteral("KOVVorn")));
}

KOV_WIDGET_TEST_MAIN(tst_DialogExportBatchSet)
#include "tst_DialogExportBatchSet.moc"
