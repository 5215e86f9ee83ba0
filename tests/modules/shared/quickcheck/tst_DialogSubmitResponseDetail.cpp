/*
 * Qt Test cases for quickcheck::DialogSubmitResponseDetail, which setResponse fills by parsing a
 * submit answer into a date, a time, three counts, a result text and a list of leftover numbers
 * shown in its text browser. The first line gives date, time and result by fixed positions, the
 * next line gives the counts from its digit runs, and every further line goes to the browser. The
 * copy button puts those lines on the clipboard and reports it in a message box, which
 * DialogAnswerer answers. The third count's caption can be replaced per module.
 */
#include <shared/quickcheck/DialogSubmitResponseDetail.h>

#include <DialogAnswerer.h>
#include <HostileBodies.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>

using quickcheck::DialogSubmitResponseDetail;

namespace {

// Looks the label up by object name; every name passed here exists in the dialog's form.
QString labelText(const DialogSubmitResponseDetail &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(name)->text();
}

// Line 1: a mark at 0, the date at 1, a blank, the time at 12, a mark and a blank,
// the result from 22.
const QString FirstLine = QStringLiteral("[2026-12-12 10:00:00] 提交成功，请等待检测[F-1]");

} // namespace

class tst_DialogSubmitResponseDetail : public QObject
{
    Q_OBJECT

private slots:
    void formIsTheFixedDetailDialog();
    void answerTexts_data();
    void answerTexts();
    void copyPutsTheFilteredNumbersOnTheClipboard();
    void thirdCountCaptionIsTheModulesOwn();
};

void tst_DialogSubmitResponseDetail::formIsTheFixedDetailDialog()
{
    DialogSubmitResponseDetail dialog;
    QCOMPARE(dialog.windowTitle(), QString("详细信息"));
    // Minimum and maximum equal the size, so the dialog cannot be resized.
    QCOMPARE(dialog.size(), QSize(475, 319));
    QCOMPARE(dialog.minimumSize(), QSize(475, 319));
    QCOMPARE(dialog.maximumSize(), QSize(475, 319));
    auto *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
    QCOMPARE(box->button(QDialogButtonBox::Ok)->text(), QString("复制"));
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QString("关闭"));
    QCOMPARE(labelText(dialog, "label_11"), QString("限制号码总数："));
    dialog.setResponse(FirstLine + "\r\n有效120个，无效3个，限制2个\r\n13800000001\r\n13800000002");
    dialog.show();
    Screenshot::save(&dialog, "KOVRiddle");

    // "关闭" rejects the dialog.
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // The spy is connected before the click so the single rejected emission is counted.
    QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(rejected.size(), 1);
}

void tst_DialogSubmitResponseDetail::answerTexts_data()
{
    QTest::addColumn<QString>("text");
    // Each expected list follows the order of the shown list built in answerTexts.
    QTest::addColumn<QStringList>("expected"); // date, time, valid, invalid, limited, result
    QTest::addColumn<QString>("filtered");

    const QStringList full{"2026-12-12", "10:00:00", "120", "3", "2", "提交成功，请等待检测"};
    QTest::newRow("real line breaks") << FirstLine + "\r\n有效120个，无效3个，限制2个\r\n138\r\n139" << full
                                      << "138\r\n139\r\n";
    // Literal backslash-r-backslash-n sequences split the text the same way as real line breaks.
    QTest::newRow("escaped line breaks") << FirstLine + "\\r\\n有效120个，无效3个，限制2个\\r\\n138\\r\\n139" << full
                                         << "138\r\n139\r\n";
    // With no second line the counts come from the result part of the first line; the digits of
    // the date and time are not counted.
    QTest::newRow("one line") << "[2026-12-12 10:00:00] 有效500个，无效7个，限制1个" << QStringList{
        "2026-12-12", "10:00:00", "500", "7", "1", "有效500个，无效7个，限制1个"} << "";
    // Only exactly three digit runs fill all three counts: with two or four runs, the first run
    // becomes the valid count and the others read 0.
    QTest::newRow("two digit runs") << FirstLine + "\r\n有效120个，无效3个" << QStringList{
        "2026-12-12", "10:00:00", "120", "0", "0", "提交成功，请等待检测"} << "";
    QTest::newRow("four digit runs") << FirstLine + "\r\n1,2,3,4" << QStringList{
        "2026-12-12", "10:00:00", "1", "0", "0", "提交成功，请等待检测"} << "";
    QTest::newRow("no digit run") << FirstLine + "\r\n全部有效" << QStringList{
        "2026-12-12", "10:00:00", "0", "0", "0", "提交成功，请等待检测"} << "";
    // A first line shorter than the fixed positions yields a truncated date and an empty time and
    // result, without failing.
    QTest::newRow("short line") << "[2026-12" << QStringList{"2026-12", "", "0", "0", "0", ""} << "";
    // The empty line after the counts is kept, so the filtered text starts with a bare line break.
    QTest::newRow("empty lines kept") << FirstLine + "\r\n1 2 3\r\n\r\n138" << QStringList{
        "2026-12-12", "10:00:00", "1", "2", "3", "提交成功，请等待检测"} << "\r\n138\r\n";
    // Read in one pass: searching the rest of the line again for each run would run past the
    // test's time limit.
    QTest::newRow("digit runs of a few megabytes")
        << FirstLine + "\r\n" + QString::fromLatin1(HostileBodies::text(HostileBodies::ManyDigitRuns, 2000000))
        << QStringList{"2026-12-12", "10:00:00", "1", "0", "0", "提交成功，请等待检测"} << "";
}

void tst_DialogSubmitResponseDetail::answerTexts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(QString, filtered);
    DialogSubmitResponseDetail dialog;
    dialog.setResponse(text);
    const QStringList shown{labelText(dialog, "labelDate"),       labelText(dialog, "labelTime"),
                            labelText(dialog, "labelTotalValid"), labelText(dialog, "labelTotalInvalid"),
                            labelText(dialog, "labelBlack"),      labelText(dialog, "labelResult")};
    QCOMPARE(shown, expected);
    QString browser = dialog.findChild<QTextBrowser *>("textBrowser")->toPlainText();
    // toPlainText separates lines with "\n"; converting them lets the filtered column be written
    // with "\r\n".
    QCOMPARE(browser.replace("\n", "\r\n"), filtered);
}

void tst_DialogSubmitResponseDetail::copyPutsTheFilteredNumbersOnTheClipboard()
{
    DialogSubmitResponseDetail dialog;
    dialog.setResponse(FirstLine + "\r\n1 2 3\r\n13800000001\r\n13800000002");
    dialog.show();
    // Set first so the check below proves the copy replaced the clipboard's text.
    QApplication::clipboard()->setText("before");
    DialogAnswerer answerer;
    // The answer is queued before the click because the message box is modal and opens while the
    // click is still being handled.
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{"完成"});
    QCOMPARE(answerer.seenTexts(), QStringList{"无效号码已经复制到剪贴板！"});
    // The clipboard gets "\n" separators, not the "\r\n" of the response.
    QCOMPARE(QApplication::clipboard()->text(), QString("13800000001\n13800000002\n"));
    // The dialog stays open.
    QVERIFY(dialog.isVisible());

    DialogSubmitResponseDetail empty;
    empty.setResponse(FirstLine);
    answerer.pressButton(QDialogButtonBox::Ok);
    // With no number lines the copy empties the clipboard and still shows its message, which the
    // second queued answer closes.
    empty.onCopy();
    QCOMPARE(QApplication::clipboard()->text(), QString());
    QCOMPARE(answerer.answered(), 2);
}

void tst_DialogSubmitResponseDetail::thirdCountCaptionIsTheModulesOwn()
{
    DialogSubmitResponseDetail dialog;
    dialog.setThirdCountCaption("黑名单号码总数：");
    QCOMPARE(labelText(dialog, "label_11"), QString("黑名单号码总数："));
}

KOV_WIDGET_TEST_MAIN(tst_DialogSubmitResponseDetail)
#include "tst_DialogSubmitResponseDetail.moc"
