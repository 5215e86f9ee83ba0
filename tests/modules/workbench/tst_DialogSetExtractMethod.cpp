/*
 * Checks the extraction-method dialog: its title, its size fixed at 400 by 200, and its note text.
 * It also checks that getBuildType() starts as NumberBuildFromTextFile, and that clicking
 * fromPasteRB unchecks fromFileRB and turns the result into NumberBuildFromText. A second test
 * sets the paste choice and saves a screenshot.
 */
#include <workbench/DialogSetExtractMethod_p.h>

#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class tst_DialogSetExtractMethod : public QObject
{
    Q_OBJECT

private slots:
    void filesUnlessTheClipboardIsChosen();
    void screenshot();
};

void tst_DialogSetExtractMethod::filesUnlessTheClipboardIsChosen()
{
    DialogSetExtractMethod dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("提取号码"));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(dialog.minimumSize(), QSize(400, 200));
    QCOMPARE(dialog.maximumSize(), QSize(400, 200));
    // The label text is compared in full, including the leading spaces and trailing blanks that
    // line up its three lines.
    QCOMPARE(dialog.findChild<QLabel *>("label")->text(),
             QStringLiteral("备注：提取号码将进行号码规则校验，耗时较长，请您耐心等待。\n"
                            "      如果您指定的文件是一个标准号码文件，请使用导入文件。   \n"
                            "      导入文件操作比提取号码处理速度快。"));
    // The file choice is the default, so the build type starts as the text-file one.
    QCOMPARE(dialog.getBuildType(), NumberBuildFromTextFile);
    // The click lands at (5, 5), inside the radio button, so it checks it as a user would.
    QTest::mouseClick(dialog.findChild<QRadioButton *>("fromPasteRB"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!dialog.findChild<QRadioButton *>("fromFileRB")->isChecked());
    QCOMPARE(dialog.getBuildType(), NumberBuildFromText);
}

void tst_DialogSetExtractMethod::screenshot()
{
    DialogSetExtractMethod dialog;
    dialog.show();
    dialog.findChild<QRadioButton *>("fromPasteRB")->setChecked(true);
    // The wait for exposure lets the dialog be painted before the screenshot, bounded by the time
    // left to the test.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestBound::remainingMs()));
    QVERIFY(Screenshot::save(&dialog, QStringLiteral("KOVVorn")));
}

KOV_WIDGET_TEST_MAIN(tst_DialogSetExtractMethod)
#include "tst_DialogSetExtractMethod.moc"
