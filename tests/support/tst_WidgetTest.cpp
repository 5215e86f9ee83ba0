#include "DialogAnswerer.h"
#include "Screenshot.h"
#include "WidgetTest.h"

#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

// The pieces every widget test stands on: the offscreen application with a Chinese font, the
// program's resource file, the dialog answerer and the screenshots.
class tst_WidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void applicationFontShowsChinese();
    void programResourcesAreRegistered();
    void messageBoxIsAnswered_data();
    void messageBoxIsAnswered();
    void inputDialogIsFilled();
    void fileDialogIsChosen();
    void boxesOfAHandledDialogLeaveTheDialogToItsHandler();
    void screenshotsGoToLibraryFolder();
};

void tst_WidgetTest::applicationFontShowsChinese()
{
    const QFontMetrics metrics(QApplication::font());
    for (const QChar c : QStringLiteral("号码检测，完成！"))
        QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
}

void tst_WidgetTest::programResourcesAreRegistered()
{
    QFile sheet(QStringLiteral(":/qss/halvane.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    QVERIFY(sheet.readAll().contains("QPushButton"));
    const QImage splash(QStringLiteral(":/images/splash.png"));
    QCOMPARE(splash.size(), QSize(520, 320));
}

void tst_WidgetTest::messageBoxIsAnswered_data()
{
    QTest::addColumn<bool>("queued");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("expected");

    QTest::newRow("yes") << true << int(QDialogButtonBox::Yes) << int(QMessageBox::Yes);
    QTest::newRow("no") << true << int(QDialogButtonBox::No) << int(QMessageBox::No);
    // Without an answer the box is rejected, which Escape's button (No) answers.
    QTest::newRow("unanswered") << false << 0 << int(QMessageBox::No);
}

void tst_WidgetTest::messageBoxIsAnswered()
{
    QFETCH(bool, queued);
    QFETCH(int, press);
    QFETCH(int, expected);

    DialogAnswerer answerer;
    if (queued)
        answerer.pressButton(QDialogButtonBox::StandardButton(press));
    const int result = QMessageBox::question(nullptr, QStringLiteral("提示"),
                                             QStringLiteral("确定要删除选中的号码吗？"));
    QCOMPARE(result, expected);
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("提示")});
    QCOMPARE(answerer.seenTexts(), QStringList{QStringLiteral("确定要删除选中的号码吗？")});
}

void tst_WidgetTest::inputDialogIsFilled()
{
    DialogAnswerer answerer;
    answerer.enterText(QStringLiteral("批次一"));
    answerer.reject();
    bool ok = false;
    QCOMPARE(QInputDialog::getText(nullptr, QStringLiteral("命名"), QStringLiteral("名称："),
                                   QLineEdit::Normal, QString(), &ok),
             QStringLiteral("批次一"));
    QVERIFY(ok);
    QInputDialog::getText(nullptr, QStringLiteral("命名"), QStringLiteral("名称："),
                          QLineEdit::Normal, QString(), &ok);
    QVERIFY(!ok);
    QCOMPARE(answerer.answered(), 2);
}

void tst_WidgetTest::fileDialogIsChosen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("号码.txt"));
    DialogAnswerer answerer;
    answerer.chooseFile(path);
    QCOMPARE(QFileDialog::getSaveFileName(nullptr, QStringLiteral("保存"), dir.path()), path);
    QCOMPARE(answerer.answered(), 1);
}

void tst_WidgetTest::boxesOfAHandledDialogLeaveTheDialogToItsHandler()
{
    DialogAnswerer answerer;
    QStringList boxTexts;
    bool openAfterTheBoxes = false;
    answerer.handle([&](QWidget *widget) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        QVERIFY(dialog);
        DialogAnswerer boxes;
        boxes.pressButton(QDialogButtonBox::Yes);
        boxes.pressButton(QDialogButtonBox::Ok);
        QMessageBox::question(dialog, QStringLiteral("确认"), QStringLiteral("要预约吗？"));
        // Between the boxes the handled dialog is the active modal widget again, for longer
        // than the answerers' polling interval.
        QTest::qWait(100);
        QMessageBox::information(dialog, QStringLiteral("系统通知"), QStringLiteral("预约成功！"));
        boxTexts = boxes.seenTexts();
        openAfterTheBoxes = dialog->isVisible();
        dialog->accept();
    });
    QDialog dialog;
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(boxTexts, (QStringList{QStringLiteral("要预约吗？"), QStringLiteral("预约成功！")}));
    QVERIFY(openAfterTheBoxes);
}

void tst_WidgetTest::screenshotsGoToLibraryFolder()
{
    // Reviewers set the folder for the whole run; this test uses its own when none is set.
    QTemporaryDir own;
    const bool given = !qEnvironmentVariableIsEmpty("KOV_SCREENSHOT_DIR");
    if (!given)
        qputenv("KOV_SCREENSHOT_DIR", own.path().toLocal8Bit());

    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"),
                    QStringLiteral("号码检测完成，共 1,024 个号码。"), QMessageBox::Ok);
    QVERIFY(Screenshot::save(&box, QStringLiteral("support")));
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("文件不存在！"));
    QVERIFY(Screenshot::save(&box, QStringLiteral("support"), QStringLiteral("warning")));

    // A dialog the code opens is saved when it is answered.
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(QStringLiteral("support"));
    answerer.pressButton(QDialogButtonBox::Yes, QStringLiteral("question"));
    QMessageBox::question(nullptr, QStringLiteral("提示"), QStringLiteral("确定要清空列表吗？"));

    const QString first = Screenshot::path(QStringLiteral("support"), QStringLiteral("QMessageBox"));
    QVERIFY(first.endsWith(QStringLiteral("/support/QMessageBox.png")));
    QVERIFY(!QImage(first).isNull());
    for (const QString &state : {QStringLiteral("warning"), QStringLiteral("question")}) {
        const QString file = Screenshot::path(QStringLiteral("support"), QStringLiteral("QMessageBox"),
                                              state);
        QVERIFY2(!QImage(file).isNull(), qPrintable(file));
    }
    if (!given)
        qunsetenv("KOV_SCREENSHOT_DIR");
}

KOV_WIDGET_TEST_MAIN(tst_WidgetTest)
#include "tst_WidgetTest.moc"
