/*
 * Tests the widget-test support, with each slot running after KOV_WIDGET_TEST_MAIN has set up the
 * application, its font and the program's look. Dialog tests queue their answers on a
 * DialogAnswerer before the blocking call that opens the dialog, since that call returns only once
 * the dialog is answered. Screenshot and fit tests point KOV_SCREENSHOT_DIR at a temporary folder
 * and put the variable back afterwards.
 */
#include "DialogAnswerer.h"
#include "Screenshot.h"
#include "TestBound.h"
#include "WidgetTest.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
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
    void qtTextsAreChinese();
    void fitCheckFindsWhatIsCut_data();
    void fitCheckFindsWhatIsCut();
    void fitReportKeepsAcceptedRows();
};


void tst_WidgetTest::applicationFontShowsChinese()
{
    const QFontMetrics metrics(QApplication::font());
    // inFont checks each character against the font prepare() set, the full-width punctuation
    // included.
    for (const QChar c : QStringLiteral("号码检测，完成！"))
        QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
}

void tst_WidgetTest::programResourcesAreRegistered()
{
    // prepare() only warns when the program's resources are missing, so this is where their
    // absence fails.
    QFile sheet(QStringLiteral(":/qss/halvane.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    QVERIFY(sheet.readAll().contains("QPushButton"));
    const QImage splash(QStringLiteral(":/images/splash.png"));
    // Comparing the size shows the image was decoded, not only that the resource exists.
    QCOMPARE(splash.size(), QSize(520, 320));
}

void tst_WidgetTest::messageBoxIsAnswered_data()
{
    // press holds a QDialogButtonBox button and expected the QMessageBox value question() returns,
    // both as int.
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
    // The answer must be queued before question() opens the box, since the call blocks until the
    // box closes.
    if (queued)
        answerer.pressButton(QDialogButtonBox::StandardButton(press));
    const int result = QMessageBox::question(nullptr, QStringLiteral("提示"),
                                             QStringLiteral("确定要删除选中的号码吗？"));
    QCOMPARE(result, expected);
    // The answerer records each box it saw, answered or not, so the unanswered row lists the title
    // and text too.
    QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("提示")});
    QCOMPARE(answerer.seenTexts(), QStringList{QStringLiteral("确定要删除选中的号码吗？")});
}

void tst_WidgetTest::inputDialogIsFilled()
{
    DialogAnswerer answerer;
    // Answers are used in order: the first dialog gets the text and is accepted, and the second is
    // rejected, so ok ends false.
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
    // One count for each dialog the answerer closed.
    QCOMPARE(answerer.answered(), 2);
}

void tst_WidgetTest::fileDialogIsChosen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("号码.txt"));
    DialogAnswerer answerer;
    // The file need not exist; the dialog returns the chosen path unchanged.
    answerer.chooseFile(path);
    QCOMPARE(QFileDialog::getSaveFileName(nullptr, QStringLiteral("保存"), dir.path()), path);
    QCOMPARE(answerer.answered(), 1);
}

void tst_WidgetTest::boxesOfAHandledDialogLeaveTheDialogToItsHandler()
{
    DialogAnswerer answerer;
    QStringList boxTexts;
    bool openAfterTheBoxes = false;
    // The handler runs while dialog.exec() below waits, and it takes over the whole dialog, boxes
    // it opens included.
    answerer.handle([&](QWidget *widget) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        QVERIFY(dialog);
        // A second answerer, local to the handler, answers the two boxes; the outer one must leave
        // them alone although they open over the dialog it handles.
        DialogAnswerer boxes;
        // Answers queued in the order the boxes open: Yes for the question, then Ok for the
        // notice.
        boxes.pressButton(QDialogButtonBox::Yes);
        boxes.pressButton(QDialogButtonBox::Ok);
        QMessageBox::question(dialog, QStringLiteral("确认"), QStringLiteral("要预约吗？"));
        // Between the boxes the handled dialog is the active modal widget again, for longer
        // than the answerers' polling interval.
        QTest::qWait(100);
        QMessageBox::information(dialog, QStringLiteral("系统通知"), QStringLiteral("预约成功！"));
        boxTexts = boxes.seenTexts();
        // Read before accept(): answering the boxes must not have closed the handled dialog.
        openAfterTheBoxes = dialog->isVisible();
        dialog->accept();
    });
    QDialog dialog;
    // Accepted can only come from the handler's accept(), so an outer answerer that closed the
    // dialog some other way fails here.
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
    // Without a state the picture is named after the class alone, QMessageBox.png, as checked
    // below.
    QVERIFY(Screenshot::save(&box, QStringLiteral("support")));
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("文件不存在！"));
    // A state names a second file of the same class, so the warning picture does not replace the
    // first.
    QVERIFY(Screenshot::save(&box, QStringLiteral("support"), QStringLiteral("warning")));

    // A dialog the code opens is saved when it is answered.
    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(QStringLiteral("support"));
    // The state names the picture saved at the moment this answer is given.
    answerer.pressButton(QDialogButtonBox::Yes, QStringLiteral("question"));
    QMessageBox::question(nullptr, QStringLiteral("提示"), QStringLiteral("确定要清空列表吗？"));

    // path() gives where save() put a picture; loading it with QImage shows that a real picture
    // was written.
    const QString first = Screenshot::path(QStringLiteral("support"), QStringLiteral("QMessageBox"));
    QVERIFY(first.endsWith(QStringLiteral("/support/QMessageBox.png")));
    QVERIFY(!QImage(first).isNull());
    for (const QString &state : {QStringLiteral("warning"), QStringLiteral("question")}) {
        const QString file = Screenshot::path(QStringLiteral("support"), QStringLiteral("QMessageBox"),
                                              state);
        QVERIFY2(!QImage(file).isNull(), qPrintable(file));
    }
    // Unset only if this test set it, so a folder the run gave stays for the tests after it.
    if (!given)
        qunsetenv("KOV_SCREENSHOT_DIR");
}

void tst_WidgetTest::qtTextsAreChinese()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("确定吗？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // These texts come from Qt's Chinese translation that prepare() loads.
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

void tst_WidgetTest::fitCheckFindsWhatIsCut_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("problem");

    // One text for every row: at the application font 160 px holds it in a label and 60 px does
    // not.
    const QString text = QStringLiteral("按照重复次数导出");
    QTest::newRow("label holds its text") << "label" << QSize(160, 24) << QString();
    // problem is a fragment that the single reported row must contain; an empty one means no row
    // at all.
    QTest::newRow("label too narrow") << "label" << QSize(60, 24) << "label  text \"" + text + "\"";
    QTest::newRow("label too low") << "label" << QSize(160, 6) << "label  text \"" + text + "\"";
    QTest::newRow("elided label") << "elided" << QSize(160, 24) << "elided  text";
    QTest::newRow("button holds its text") << "button" << QSize(140, 24) << QString();
    QTest::newRow("button too narrow") << "button" << QSize(60, 24) << "button  text \"" + text + "\"";
    QTest::newRow("check box too narrow") << "check" << QSize(60, 24) << "check  text";
    // At y 10 a height of 240 runs past the 200-pixel window, so only the placement is reported.
    QTest::newRow("child past its window") << "button" << QSize(140, 240) << "button  lies at";
    QTest::newRow("header section holds its text") << "header" << QSize(140, 24) << QString();
    // For header rows size's width is column 0's width, and 30 px is too narrow for its text.
    QTest::newRow("header section too narrow") << "header" << QSize(30, 24) << "section 0 text";
    QTest::newRow("group title free") << "group" << QSize(200, 100) << QString();
    // The label placed at 0,0 sits over the group's title.
    QTest::newRow("group title covered") << "covered" << QSize(200, 100) << "covered by";
    // A column past the right edge of a view without a horizontal scroll bar is out of reach.
    QTest::newRow("columns within the view") << "columns" << QSize(80, 24) << QString();
    // Column 1 starts at 80 and is 300 wide, past the 280-pixel table whose scroll bar is off.
    QTest::newRow("column past the view") << "columns" << QSize(300, 24) << "section 1 \"备注\" ends at";
    // Dialogs: the title bar of the window manager and the frame at the edges.
    QTest::newRow("dialog holds its title and buttons") << "dialog" << QSize(140, 24) << QString();
    QTest::newRow("dialog too narrow for its title") << "narrow dialog" << QSize(140, 24) << "title \"" + text;
    QTest::newRow("button on the bottom edge") << "dialog" << QSize(140, 188) << "button  lies 2 px above";
    // At x 10 the button ends at 297, 3 px short of the dialog's 300-pixel width.
    QTest::newRow("button near the right edge") << "dialog" << QSize(287, 24) << "left of its right edge";
    // The same 188-pixel height that ends 2 px above a dialog's bottom edge passes on a plain
    // page.
    QTest::newRow("page keeps its edges") << "button" << QSize(140, 188) << QString();
}

void tst_WidgetTest::fitCheckFindsWhatIsCut()
{
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(QString, problem);

    const QString text = QStringLiteral("按照重复次数导出");
    QDialog dialog;
    QWidget page;
    // Kinds ending in "dialog" build a QDialog holding a button; all others build a plain page.
    const bool inDialog = kind.endsWith(QLatin1String("dialog"));
    QWidget &window = inDialog ? static_cast<QWidget &>(dialog) : page;
    window.resize(300, 200);
    // Three copies of the text give the narrow dialog a title that cannot fit its 300-pixel width.
    window.setWindowTitle(kind == QLatin1String("narrow dialog") ? text + text + text : QStringLiteral("提示"));
    QWidget *widget = nullptr;
    if (kind == QLatin1String("label") || kind == QLatin1String("elided")) {
        auto *label = new QLabel(&window);
        // The elided kind shows text already ending in an ellipsis, which counts as cut even
        // though it fits.
        label->setText(kind == QLatin1String("label") ? text : QStringLiteral("按照重复…"));
        widget = label;
    } else if (kind == QLatin1String("button") || inDialog) {
        widget = new QPushButton(text, &window);
    } else if (kind == QLatin1String("check")) {
        widget = new QCheckBox(text, &window);
    } else if (kind == QLatin1String("header")) {
        auto *table = new QTableWidget(1, 2, &window);
        table->setHorizontalHeaderLabels({text, QStringLiteral("备注")});
        // size's width sets column 0 here, then size takes the table's own size so the geometry
        // below keeps the table whole.
        table->setColumnWidth(0, size.width());
        table->resize(280, 100);
        table->setObjectName(kind);
        size = table->size();
        widget = table;
    } else if (kind == QLatin1String("columns")) {
        auto *table = new QTableWidget(1, 2, &window);
        table->setHorizontalHeaderLabels({QStringLiteral("号码"), QStringLiteral("备注")});
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setColumnWidth(0, 80);
        table->setColumnWidth(1, size.width());
        table->resize(280, 100);
        size = table->size();
        widget = table;
    } else {
        auto *group = new QGroupBox(text, &window);
        auto *inside = new QLabel(QStringLiteral("号码"), group);
        inside->setObjectName(QStringLiteral("inside"));
        // Placed by hand: a layout keeps its children below the title.
        inside->setGeometry(kind == QLatin1String("covered") ? QRect(0, 0, 60, 30) : QRect(10, 40, 60, 30));
        widget = group;
    }
    // Dialog rows name their widget "button" to match the expected problem text, since kind names
    // the window there.
    widget->setObjectName(inDialog ? QStringLiteral("button") : kind);
    widget->setGeometry(QRect(QPoint(10, 10), size));
    window.show();
    // The fit check measures the shown geometry, so the window must be exposed first, within the
    // test's bound.
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestBound::remainingMs()));

    const QStringList rows = Screenshot::fitProblems(&window);
    // A problem row must be the only row, so a case cannot pass while it also trips another check.
    if (problem.isEmpty())
        QVERIFY2(rows.isEmpty(), qPrintable(rows.join(QLatin1Char('\n'))));
    else
        QVERIFY2(rows.size() == 1 && rows.first().contains(problem), qPrintable(rows.join(QLatin1Char('\n'))));
}

void tst_WidgetTest::fitReportKeepsAcceptedRows()
{
    QTemporaryDir own;
    const QByteArray given = qgetenv("KOV_SCREENSHOT_DIR");
    // Always a folder of its own, since the test reads the report written there and expects
    // exactly one row.
    qputenv("KOV_SCREENSHOT_DIR", own.path().toLocal8Bit());

    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.resize(200, 60);
    auto *label = new QLabel(QStringLiteral("按照重复次数导出号码"), &window);
    label->setObjectName(QStringLiteral("labelNarrow"));
    label->setGeometry(5, 5, 40, 20);
    // FitAccepted.txt lists this row.
    QVERIFY(Screenshot::save(&window, QStringLiteral("support"), QStringLiteral("fit")));
    // save() writes the fit report into the library's subfolder beside its pictures.
    QFile report(own.filePath(QStringLiteral("support/fit-report.txt")));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QString rows = QString::fromUtf8(report.readAll());
    QVERIFY2(rows.startsWith(QStringLiteral("accepted: QWidget-fit.png  labelNarrow  text")), qPrintable(rows));
    QVERIFY(rows.contains(QStringLiteral("(a label cut on purpose: the fit check's own test of this list)")));
    // A single newline: the accepted row is the report's only line.
    QCOMPARE(rows.count(QLatin1Char('\n')), 1);

    // Puts back the folder the run gave, or unsets the variable if there was none.
    if (given.isEmpty())
        qunsetenv("KOV_SCREENSHOT_DIR");
    else
        qputenv("KOV_SCREENSHOT_DIR", given);
}

KOV_WIDGET_TEST_MAIN(tst_WidgetTest)
#include "tst_WidgetTest.moc"
