/*
 * Tests the file-preprocessing dialog against a test database. The replace button rewrites the
 * preview text line by line, keeping at most 100000 lines. The load button reads a GBK file picked
 * in an answered file dialog and stores that file's folder as the import directory. The OK and
 * Cancel push buttons close the dialog with the matching result.
 */
#include <workbench/DialogPreFile_p.h>

#include <database/KOVDataBase.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <FileTestHelpers.h>
#include <GbkTestFile.h>
#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class tst_DialogPreFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replaceRemovesOneLeadingDigit_data();
    void replaceRemovesOneLeadingDigit();
    void replaceKeepsAtMostTheFirst100000Lines();
    void loadsAChosenGbkFile();
    void buttonsCloseTheDialog_data();
    void buttonsCloseTheDialog();

private:
    // Shared by every test function in the class; initTestCase stops the run when it failed to
    // open.
    DbTestFixture m_db;
};

void tst_DialogPreFile::initTestCase()
{
    QVERIFY(m_db.isOpen());
}

void tst_DialogPreFile::replaceRemovesOneLeadingDigit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    // A line loses its first character only when that is a digit, so "5" becomes empty and "abc"
    // stays. The output always gets one more newline, so an empty text becomes "\n", and "\n12\n"
    // becomes "\n2\n\n".
    QTest::newRow("number, letters, one digit") << "13800138000\nabc\n5" << "3800138000\nabc\n\n";
    QTest::newRow("empty lines stay") << "\n12\n" << "\n2\n\n";
    QTest::newRow("empty text") << "" << "\n";
}

void tst_DialogPreFile::replaceRemovesOneLeadingDigit()
{
    QFETCH(QString, text);
    QFETCH(QString, result);

    DialogPreFile dialog;
    auto *preview = dialog.findChild<QPlainTextEdit *>("plainTextEdit");
    preview->setPlainText(text);
    DebugCapture capture;
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonReplace1"), Qt::LeftButton);
    QCOMPARE(preview->toPlainText(), result);
    // One replace writes exactly two debug lines, here for texts of one to three lines.
    QCOMPARE(capture.lines().size(), 2);
}

void tst_DialogPreFile::replaceKeepsAtMostTheFirst100000Lines()
{
    QStringList lines;
    // Builds 100002 lines, "70" to "7100001", so two lines fall past the limit.
    for (int i = 0; i < 100002; ++i)
        lines.append(QStringLiteral("7%1").arg(i));
    DialogPreFile dialog;
    auto *preview = dialog.findChild<QPlainTextEdit *>("plainTextEdit");
    preview->setPlainText(lines.join(QLatin1Char('\n')));
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonReplace1"), Qt::LeftButton);
    const QStringList result = preview->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(result.size(), 100001);
    QCOMPARE(result.at(99999), QStringLiteral("99999"));
    QCOMPARE(result.last(), QString());
}

void tst_DialogPreFile::loadsAChosenGbkFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("预处理.txt");
    QVERIFY(GbkTestFile::write(path, {QStringLiteral("号码 13800138000"), QStringLiteral("13900000000")}));
    // Clears the stored import directory so the later check shows that the load set it.
    QVERIFY(KOVDataBase::updateImportDir(QString()));

    DialogPreFile dialog;
    dialog.show();
    DialogAnswerer answerer;
    // The answerer picks this path in the file dialog the load button opens and records its title.
    answerer.chooseFile(path);
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonLoadFile"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("导入文件")});
    // Each line of the file comes back followed by a newline, the last one included.
    QCOMPARE(dialog.findChild<QPlainTextEdit *>("plainTextEdit")->toPlainText(),
             QStringLiteral("号码 13800138000\n13900000000\n"));
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit")->text(), path);
    // The import directory is stored as the absolute path of the chosen file's folder.
    QCOMPARE(KOVDataBase::getImportDir(), QDir(dir.path()).absolutePath());
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, TestBound::remainingMs()));
    QVERIFY(Screenshot::save(&dialog, QStringLiteral("KOVVorn")));

    // A cancelled choice changes nothing.
    answerer.reject();
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonLoadFile"), Qt::LeftButton);
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit")->text(), path);
}

void tst_DialogPreFile::buttonsCloseTheDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");

    // Rows are named by the button captions; the result is kept as an int because QDialog::result
    // returns int.
    QTest::newRow("确定") << "pushButtonOK" << int(QDialog::Accepted);
    QTest::newRow("取消") << "pushButtonCancel" << int(QDialog::Rejected);
}

void tst_DialogPreFile::buttonsCloseTheDialog()
{
    QFETCH(QString, button);
    QFETCH(int, result);

    DialogPreFile dialog;
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
    // Either button hides the dialog as well as setting its result.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
}

KOV_WIDGET_TEST_MAIN(tst_DialogPreFile)
#include "tst_DialogPreFile.moc"
