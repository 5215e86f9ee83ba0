/*
 * Exercises the upload queue form against rows written straight into user.FILE_UPLOAD, reading
 * back its table cells, cell widgets, dialogs and the stored row count. Each test starts from an
 * emptied table, queues rows with addRow, builds a form, signs it on with Account and calls
 * onDataUpdated to load the rows. rowOf finds a row by the file id kept in column 0's UserRole, so
 * the checks hold whatever order the table shows. DialogAnswerer answers or records the message
 * boxes that the delete and view buttons raise, and one database fixture opened in initTestCase
 * serves every test.
 */
#include <quickcheck/FormShkjUpload.h>
#include <shared/common/XProgressBar.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

const QString UserCode = QStringLiteral("u1");
const Row Account{{"usercode", UserCode}, {"ssohash", "S-5ec2e7"}};
// The exact text the form shows when deleting is tried without an account; placeholders compares
// against it.
const QString SignedOut = QStringLiteral("您现在还没有登录系统，请登录后再操作！");

} // namespace

class tst_FormShkjUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void placeholders();
    void rowsShowEachUploadsCells();
    void uploadInProgressShowsItsWholeProgressText();
    void reloadsKeepAHeaderSortAndEachRowsCells();
    void ticksAndSelectionSurviveAReload();
    void endedUploadsAreDeletedTogether();
    void deleteRefusals_data();
    void deleteRefusals();
    void viewShowsDetailOrMessage();
    void destructorLogs();

private:
    // Queues a row of the user and gives it a state; returns its file id.
    static int addRow(const QString &name, int state, double percent = 0, const QString &fileType = "1",
                      const QString &message = QString(), const QString &detail = QString());
    static QTableWidget *table(FormShkjUpload &form);
    // The row showing a file id; -1 when none.
    static int rowOf(FormShkjUpload &form, int fileId);
    static QString text(FormShkjUpload &form, int row, int column);

    // Opened once for the whole run and kept until the test object goes, so every test shares one
    // connection.
    std::unique_ptr<DbTestFixture> m_database;
};

void tst_FormShkjUpload::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormShkjUpload::init()
{
    // Runs before every test, so each test's row counts and counts of stored rows come only from
    // its own addRow calls.
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
}

int tst_FormShkjUpload::addRow(const QString &name, int state, double percent, const QString &fileType,
                               const QString &message, const QString &detail)
{
    // Every row is queued for UserCode with path "/data/" plus the name and a remark built from
    // the name; the cell and tooltip checks rely on these values.
    if (KOVDataBase::addFileUpload("shkj", "", UserCode, name, "/data/" + name, fileType, "1", "备注" + name) != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    // The newest row has the highest FILE_ID, so this picks the id of the row just added; the
    // state, percent and server info below go to that row.
    const int id = SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
    // The state, message and detail are set after insertion, so a test can start a row in any
    // state, including ones such as 5 that the form has no label for.
    if (KOVDataBase::updateFileUploadState(id, state, message, detail) != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    if (KOVDataBase::updateFileUploadPercent(id, percent) != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    // Only state 3 gets server info; its time is what column 6 shows for a finished row in
    // rowsShowEachUploadsCells.
    if (state == 3)
        if (KOVDataBase::updateFileUploadSrvInfo(id, "L-" + name, "2026-12-12 10:00:00") != 0)
            QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    return id;
}

QTableWidget *tst_FormShkjUpload::table(FormShkjUpload &form)
{
    // The form's table is looked up by object name, so renaming it in the form breaks every test
    // here.
    return form.findChild<QTableWidget *>("tableWidget");
}

int tst_FormShkjUpload::rowOf(FormShkjUpload &form, int fileId)
{
    QTableWidget *t = table(form);
    for (int i = 0; i < t->rowCount(); ++i) {
        // Column 0's item may be missing, so it is checked before its UserRole id is compared.
        if (t->item(i, 0) && t->item(i, 0)->data(Qt::UserRole).toInt() == fileId)
            return i;
    }
    return -1;
}

QString tst_FormShkjUpload::text(FormShkjUpload &form, int row, int column)
{
    const QTableWidgetItem *item = table(form)->item(row, column);
    // Returns an empty string for a cell that holds a widget instead of an item.
    return item ? item->text() : QString();
}

void tst_FormShkjUpload::placeholders()
{
    // One queued row exists, yet it must not show before an account is set.
    addRow("a.txt", 0);
    FormShkjUpload form;
    QTableWidget *t = table(form);
    QCOMPARE(t->columnCount(), 12);
    QCOMPARE(t->horizontalHeaderItem(11)->text(), QString("处理详情"));
    QCOMPARE(form.maximumHeight(), 170);
    // Before any account the table shows three disabled placeholder rows, with the message in row
    // 1, column 6.
    QCOMPARE(t->rowCount(), 3);
    QVERIFY(!t->isEnabled());
    QCOMPARE(text(form, 1, 6), QString("   暂无信息"));

    form.setAccountInfo(Account);
    QCOMPARE(t->rowCount(), 3);
    // With an account but before onDataUpdated, the same placeholder rows show a loading text with
    // an animated label.
    QCOMPARE(text(form, 1, 6), QString("  正在读取..."));
    QVERIFY(qobject_cast<QLabel *>(t->cellWidget(1, 6))->movie());

    // Signed out: no data, and deleting is refused.
    form.setAccountInfo({});
    QCOMPARE(text(form, 1, 6), QString("   暂无信息"));
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(form.findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{SignedOut});
    // The refused delete leaves the one queued row stored.
    QCOMPARE(SqlTest::value("select count(*) from user.FILE_UPLOAD").toInt(), 1);
}

void tst_FormShkjUpload::rowsShowEachUploadsCells()
{
    // 99.9 percent lets the bar check show that the fraction is dropped: 99 is expected, not 100.
    const int uploading = addRow("uploading.txt", 1, 99.9);
    const int failed = addRow("failed.txt", -2, 100, "2", "网络连接不可用");
    const int done = addRow("done.txt", 3, 100, "3", "上传成功，号码全部接收。", "[2026-12-12 10:00:00] ok");
    // State 5 has no label of its own, so it shows how the form treats states it does not know.
    const int odd = addRow("odd.txt", 5, 100);
    FormShkjUpload form;
    form.setAccountInfo(Account);
    form.onDataUpdated();
    QTableWidget *t = table(form);
    QVERIFY(t->isEnabled());
    // Four queued rows give four table rows, and the placeholders are gone.
    QCOMPARE(t->rowCount(), 4);

    int row = rowOf(form, uploading);
    auto *bar = qobject_cast<XProgressBar *>(t->cellWidget(row, 7));
    QVERIFY(bar);
    QCOMPARE(bar->findChild<QProgressBar *>()->value(), 99);
    auto *state = qobject_cast<QLabel *>(t->cellWidget(row, 1));
    // The state label keeps the raw state in its "value" property, which
    // reloadsKeepAHeaderSortAndEachRowsCells also reads.
    QCOMPARE(state->property("value").toInt(), 1);
    QCOMPARE(state->toolTip(), QString("正在上传，请稍候"));
    QVERIFY(state->movie());
    QCOMPARE(text(form, row, 2), QString("号码文件"));
    QCOMPARE(text(form, row, 3), QString("uploading.txt"));
    QCOMPARE(t->item(row, 3)->toolTip(), QString("文件：/data/uploading.txt\r\n备注：备注uploading.txt"));
    QCOMPARE(t->item(row, 0)->checkState(), Qt::Unchecked);
    // The uploading row has no message, so its view button is disabled; the failed row below has
    // one and its button is enabled.
    QVERIFY(!t->cellWidget(row, 11)->isEnabled());

    row = rowOf(form, failed);
    QCOMPARE(qobject_cast<QLabel *>(t->cellWidget(row, 1))->toolTip(), QString("上传失败，详细原因请点击查看按钮"));
    QCOMPARE(qobject_cast<QLabel *>(t->cellWidget(row, 7))->text(), QString("<font color=red>上传失败</>"));
    QCOMPARE(text(form, row, 2), QString("号段文件"));
    QVERIFY(t->cellWidget(row, 11)->isEnabled());

    row = rowOf(form, done);
    QCOMPARE(qobject_cast<QLabel *>(t->cellWidget(row, 1))->toolTip(), QString("上传成功"));
    QVERIFY(!qobject_cast<QLabel *>(t->cellWidget(row, 1))->pixmap()->isNull());
    QCOMPARE(qobject_cast<QLabel *>(t->cellWidget(row, 7))->text(), QString("上传成功"));
    // File type "3" shows the same text that state 5 shows in column 1, while types "1" and "2"
    // each get a name of their own.
    QCOMPARE(text(form, row, 2), QString("未知"));
    QCOMPARE(text(form, row, 6), QString("2026-12-12 10:00:00"));
    QCOMPARE(qobject_cast<QPushButton *>(t->cellWidget(row, 11))->text(), QString("查看"));

    row = rowOf(form, odd);
    QCOMPARE(qobject_cast<QLabel *>(t->cellWidget(row, 1))->text(), QString("未知"));
    // An unknown state falls to the finished text in the progress column rather than showing a
    // bar.
    QCOMPARE(qobject_cast<QLabel *>(t->cellWidget(row, 7))->text(), QString("上传成功"));

    // Without a selection before, the first row is selected.
    QCOMPARE(t->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(t->selectionModel()->selectedRows().first().row(), 0);
    // The form is given the size and shown so the screenshot captures the real layout.
    form.resize(720, 170);
    form.show();
    Screenshot::save(&form, "KOVRiddle");
}

void tst_FormShkjUpload::uploadInProgressShowsItsWholeProgressText()
{
    // At 100 percent the bar text is at its longest; the queued row only makes a second row.
    const int uploading = addRow("uploading.txt", 1, 100);
    addRow("queued.txt", 0);
    FormShkjUpload form;
    form.setAccountInfo(Account);
    form.onDataUpdated();
    form.resize(720, 170);
    form.show();
    // Waits within the test's time bound until the window is exposed, so the column and bar widths
    // are the laid-out ones.
    QVERIFY(QTest::qWaitForWindowExposed(&form, TestBound::remainingMs()));

    QTableWidget *t = table(form);
    auto *bar = t->cellWidget(rowOf(form, uploading), 7)->findChild<QProgressBar *>();
    QVERIFY(bar);
    QCOMPARE(bar->text(), QString("上传：100%"));
    // The fit check fails this test when the bar or its column cuts the text.
    Screenshot::save(&form, "KOVRiddle", "uploading");
}

void tst_FormShkjUpload::reloadsKeepAHeaderSortAndEachRowsCells()
{
    // Queued in another order than their names'.
    for (int i = 0; i < 12; ++i) {
        // Since 5 and 12 share no factor, i * 5 % 12 visits each of 0 to 11 once, in the order 0,
        // 5, 10, 3, 8, 1, 6, 11, 4, 9, 2, 7. Numbers divisible by 3 (0, 3, 6, 9) become finished
        // rows and the rest state -4.
        const int number = i * 5 % 12;
        addRow(QStringLiteral("f%1.txt").arg(number, 2, 10, QLatin1Char('0')), number % 3 == 0 ? 3 : -4, 100, "1",
               QStringLiteral("m%1").arg(number));
    }
    FormShkjUpload form;
    form.setAccountInfo(Account);
    form.onDataUpdated();
    QTableWidget *t = table(form);
    // The user sorts by file name; the reloads keep that sort.
    t->horizontalHeader()->setSortIndicator(3, Qt::AscendingOrder);
    // Three reloads in a row check that the sort is kept after the first reload and stays on later
    // ones.
    for (int reload = 1; reload <= 3; ++reload) {
        form.onDataUpdated();
        QCOMPARE(t->rowCount(), 12);
        QStringList names;
        for (int row = 0; row < t->rowCount(); ++row)
            names << text(form, row, 3);
        QStringList sorted = names;
        sorted.sort();
        QVERIFY2(names == sorted, qPrintable(names.join(QLatin1Char(' '))));
    }
    // After the reloads, each row's path, its message in column 8's UserRole and its state must
    // still belong to the same record as its name, with the number parsed back from "fNN.txt".
    for (int row = 0; row < t->rowCount(); ++row) {
        const QString name = text(form, row, 3);
        const int number = name.mid(1, 2).toInt();
        QCOMPARE(text(form, row, 4), "/data/" + name);
        QCOMPARE(t->item(row, 8)->data(Qt::UserRole).toString(), QStringLiteral("m%1").arg(number));
        QCOMPARE(qobject_cast<QLabel *>(t->cellWidget(row, 1))->property("value").toInt(), number % 3 == 0 ? 3 : -4);
    }
}

void tst_FormShkjUpload::ticksAndSelectionSurviveAReload()
{
    const int a = addRow("a.txt", 3);
    const int b = addRow("b.txt", 3);
    const int c = addRow("c.txt", -4);
    FormShkjUpload form;
    form.setAccountInfo(Account);
    form.onDataUpdated();
    QTableWidget *t = table(form);
    t->item(rowOf(form, a), 0)->setCheckState(Qt::Checked);
    t->item(rowOf(form, c), 0)->setCheckState(Qt::Checked);
    t->selectRow(rowOf(form, b));
    // Adding d.txt makes the reload build a new row set, so ticks and selection must be restored
    // by file id rather than by row position.
    addRow("d.txt", 0);
    form.onDataUpdated();
    QCOMPARE(t->rowCount(), 4);
    QCOMPARE(t->item(rowOf(form, a), 0)->checkState(), Qt::Checked);
    // b was selected but never ticked; selecting must not tick it.
    QCOMPARE(t->item(rowOf(form, b), 0)->checkState(), Qt::Unchecked);
    QCOMPARE(t->item(rowOf(form, c), 0)->checkState(), Qt::Checked);
    QCOMPARE(t->selectionModel()->selectedRows().size(), 1);
    // The selection follows b to whatever row it now has.
    QCOMPARE(t->selectionModel()->selectedRows().first().row(), rowOf(form, b));

    // Ticks without a selection stay too.
    t->clearSelection();
    t->item(rowOf(form, b), 0)->setCheckState(Qt::Checked);
    form.onDataUpdated();
    for (int file : {a, b, c})
        QCOMPARE(t->item(rowOf(form, file), 0)->checkState(), Qt::Checked);

    // "全选" ticks every row, and unticks them again.
    form.show();
    auto *all = form.findChild<QCheckBox *>("checkBox");
    // The first click ticks every row, the second unticks them.
    QTest::mouseClick(all, Qt::LeftButton);
    for (int i = 0; i < t->rowCount(); ++i)
        QCOMPARE(t->item(i, 0)->checkState(), Qt::Checked);
    QTest::mouseClick(all, Qt::LeftButton);
    for (int i = 0; i < t->rowCount(); ++i)
        QCOMPARE(t->item(i, 0)->checkState(), Qt::Unchecked);
}

void tst_FormShkjUpload::endedUploadsAreDeletedTogether()
{
    const int done = addRow("done.txt", 3);
    const int failed = addRow("failed.txt", -2);
    const int kept = addRow("kept.txt", 3);
    FormShkjUpload form;
    form.setAccountInfo(Account);
    form.onDataUpdated();
    QTableWidget *t = table(form);
    t->item(rowOf(form, done), 0)->setCheckState(Qt::Checked);
    t->item(rowOf(form, failed), 0)->setCheckState(Qt::Checked);
    // No buttons are set to be pressed: deleting finished and failed uploads must not ask
    // anything.
    DialogAnswerer answerer;
    QTest::mouseClick(form.findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
    // No dialog appeared at all.
    QCOMPARE(answerer.answered(), 0);
    QCOMPARE(t->rowCount(), 1);
    // The kept row is the only one left, so it moves to row 0.
    QCOMPARE(rowOf(form, kept), 0);
    QCOMPARE(SqlTest::value("select count(*) from user.FILE_UPLOAD").toInt(), 1);
}

void tst_FormShkjUpload::deleteRefusals_data()
{
    QTest::addColumn<int>("runningState"); // ticked beside an ended row; -99: nothing ticked
    QTest::addColumn<QString>("message");
    QTest::newRow("uploading") << 1 << "只能删除上传任务已经结束的单子！";
    QTest::newRow("queued") << 0 << "只能删除上传任务已经结束的单子！";
    QTest::newRow("to retry") << 2 << "只能删除上传任务已经结束的单子！";
    QTest::newRow("nothing ticked") << -99 << "请选择要删除的单子";
}

void tst_FormShkjUpload::deleteRefusals()
{
    QFETCH(int, runningState);
    QFETCH(QString, message);
    const int done = addRow("done.txt", 3);
    // qMax turns the -99 case into a queued row, so every case stores two rows and only the ticks
    // differ.
    const int running = addRow("running.txt", qMax(runningState, 0));
    FormShkjUpload form;
    form.setAccountInfo(Account);
    form.onDataUpdated();
    QTableWidget *t = table(form);
    // In the nothing-ticked case no row is ticked, which must raise the other message.
    if (runningState != -99) {
        t->item(rowOf(form, done), 0)->setCheckState(Qt::Checked);
        t->item(rowOf(form, running), 0)->setCheckState(Qt::Checked);
    }
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(form.findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{message});
    // Each refusal leaves both rows stored and both still shown.
    QCOMPARE(SqlTest::value("select count(*) from user.FILE_UPLOAD").toInt(), 2);
    QCOMPARE(t->rowCount(), 2);
}

void tst_FormShkjUpload::viewShowsDetailOrMessage()
{
    // This detail's counts line gives the view dialog's valid total, 10, checked below.
    const int withDetail = addRow("detail.txt", 3, 100, "1", "上传成功，文件中含有部分非法数据。",
                                  "[2026-12-12 10:00:00] 部分非法\r\n有效10个，无效2个，限制0个\r\n1380000");
    const int messageOnly = addRow("message.txt", -4, 100, "1", "余额不足");
    // An empty message with a detail: its view button is disabled, yet the detail can still be
    // opened.
    const int detailOnly = addRow("only.txt", -4, 100, "1", "", "[2026-12-12 10:00:00] x\r\n1 2 3");
    FormShkjUpload form;
    form.setAccountInfo(Account);
    form.onDataUpdated();
    QTableWidget *t = table(form);

    DialogAnswerer answerer;
    answerer.setScreenshotLibrary("KOVRiddle");
    QString validShown;
    // Reads the valid total from the detail dialog, then rejects the dialog so the click returns.
    answerer.handle([&validShown](QWidget *dialog) {
        validShown = dialog->findChild<QLabel *>("labelTotalValid")->text();
        qobject_cast<QDialog *>(dialog)->reject();
    }, "view");
    QTest::mouseClick(qobject_cast<QPushButton *>(t->cellWidget(rowOf(form, withDetail), 11)), Qt::LeftButton);
    QCOMPARE(validShown, QString("10"));

    // A row with only a message shows it in a message box instead of the detail dialog.
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(qobject_cast<QPushButton *>(t->cellWidget(rowOf(form, messageOnly), 11)), Qt::LeftButton);
    QCOMPARE(answerer.seenTitles().last(), QString("提示"));
    QCOMPARE(answerer.seenTexts().last(), QString("余额不足"));

    // The button is off without a message; a double click still opens the detail.
    QVERIFY(!t->cellWidget(rowOf(form, detailOnly), 11)->isEnabled());
    answerer.handle([&validShown](QWidget *dialog) {
        validShown = dialog->findChild<QLabel *>("labelTotalValid")->text();
        qobject_cast<QDialog *>(dialog)->reject();
    });
    // The slot is called directly with a row and column, as a double click on the name cell would
    // call it.
    form.on_tableWidget_cellDoubleClicked(rowOf(form, detailOnly), 3);
    QCOMPARE(validShown, QString("1"));
    // Three dialogs were handled: the first detail, the message box and the second detail.
    QCOMPARE(answerer.answered(), 3);
}

void tst_FormShkjUpload::destructorLogs()
{
    DebugCapture capture;
    // Building and deleting a form with no account and no rows must still log exactly one
    // destroyed line.
    delete new FormShkjUpload;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRiddle.FormShkjUpload Destroyed."), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormShkjUpload)
#include "tst_FormShkjUpload.moc"
