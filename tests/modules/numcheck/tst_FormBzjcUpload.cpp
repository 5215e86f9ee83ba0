/*
 * Drives the upload list of the number-check module against the test database: queue stores each
 * arranged upload with a state, reply message, detail and percent, and listOf then builds the form
 * and fills it. The form reads the rows back through onDataUpdated, which tests call again to
 * stand for a sync pass or an upload step. init clears this client's and user's uploads, so every
 * test starts from an empty list. Tests check the placeholder, the refusals and deletes of the add
 * and delete buttons, what each state draws, and that ticks, selection, scroll place and focus
 * follow file ids across redraws.
 */
#include <numcheck/FormBzjcUpload.h>

#include "TabTestHelpers.h"

#include <shared/quickcheck/DialogSubmitResponseDetail.h>

#include <DbTestFixture.h>
#include <FocusBeside.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <StorageFault.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>

#include <QScrollBar>
#include <QtTest>

#include <memory>

using TabTest::Row;

namespace {
// Client id and user code under which every upload here is stored, read and cleared.
const QString ClientId = QStringLiteral("tekh");
const QString UserCode = QStringLiteral("u200");
const QString Library = QStringLiteral("KOVNumCheck");
// Column holding the file name and its path and note tooltip; the tests also sort and click on it.
constexpr int FileNameColumn = 3;
} // namespace

class tst_FormBzjcUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void newListShowsThePlaceholder();
    void buttonsRefuseOutsideTheUsableState_data();
    void buttonsRefuseOutsideTheUsableState();
    void deleteWithoutTickIsRefused();
    void deleteOfARunningUploadDeletesNothing();
    void deleteRemovesEndedUploads();
    void deleteNotStoredIsToldAndTheRowsStay();
    void rowsKeepTheirRecordsInEveryOrder();
    void uploadStateGivesPictureAndProgress_data();
    void uploadStateGivesPictureAndProgress();
    void ticksAndSelectionReturnByFileId();
    void refreshesKeepTheRowsInView();
    void onlyTheUsersRedrawFocusesTheList_data();
    void onlyTheUsersRedrawFocusesTheList();
    void replyOfARow();

private:
    // Queues a file and puts its row in state, with reply message and detail.
    int queue(const QString &name, int state, const QString &message = QString(),
              const QString &detail = QString(), double percent = 0);
    // Form for ClientId, signed on as UserCode by default, filled once from the database.
    std::unique_ptr<FormBzjcUpload> listOf(const QMap<QString, QString> &info = TabTest::signedOn(UserCode));
    static QTableWidget *table(FormBzjcUpload &form) { return form.findChild<QTableWidget *>("tableWidget"); }
    // Row whose column 0 text is the file id; the tests treat a negative result as not shown.
    static int rowOfFile(FormBzjcUpload &form, int fileId)
    {
        return TabTest::rowOf(table(form), 0, QString::number(fileId));
    }

    std::unique_ptr<DbTestFixture> m_database;
};

void tst_FormBzjcUpload::initTestCase()
{
    // The database fixture is opened once for the whole run and must be open before any test.
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormBzjcUpload::init()
{
    // Clearing must report 0, else uploads left by another test would change the row counts.
    QCOMPARE(KOVDataBase::clearFileUpload(QStringLiteral("bzjc"), ClientId, UserCode), 0);
}

int tst_FormBzjcUpload::queue(const QString &name, int state, const QString &message, const QString &detail,
                              double percent)
{
    // Stores a bzjc upload with path /data/name and a note built from the name; both come back in
    // the file name tooltip.
    if (KOVDataBase::addFileUpload("bzjc", ClientId, UserCode, name, "/data/" + name, "1", "1", "备注" + name) != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    // The newest upload is taken to be the one with the largest FILE_ID.
    const int id = SqlTest::value("SELECT MAX(FILE_ID) FROM user.FILE_UPLOAD").toInt();
    // State, message and detail are written in a second step, then the percent, so a row can be
    // arranged in any state.
    if (KOVDataBase::updateFileUploadState(id, state, message, detail) != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    if (KOVDataBase::updateFileUploadPercent(id, percent) != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    return id;
}

std::unique_ptr<FormBzjcUpload> tst_FormBzjcUpload::listOf(const QMap<QString, QString> &info)
{
    auto form = std::make_unique<FormBzjcUpload>();
    form->setClientID(ClientId);
    form->setAccountInfo(info);
    // One explicit data update loads the stored rows; setting the account info alone leaves the
    // list in its loading look.
    form->onDataUpdated();
    return form;
}

void tst_FormBzjcUpload::newListShowsThePlaceholder()
{
    // A form never given account info.
    FormBzjcUpload form;
    QTableWidget *t = table(form);
    // Three disabled placeholder rows with the text in row 1, column 6, fourteen columns, and a
    // height of 170 pixels.
    QCOMPARE(t->rowCount(), 3);
    QVERIFY(!t->isEnabled());
    QCOMPARE(TabTest::cellText(t, 1, 6), QStringLiteral("   暂无信息"));
    QCOMPARE(t->columnCount(), 14);
    QCOMPARE(t->horizontalHeaderItem(13)->text(), QStringLiteral("返回详情"));
    QCOMPARE(form.height(), 170);
    // Signing on alone swaps the placeholder for a loading text with an animation until data
    // arrives.
    form.setAccountInfo(TabTest::signedOn(UserCode));
    QCOMPARE(TabTest::cellText(t, 1, 6), QStringLiteral("  正在读取..."));
    QVERIFY(TabTest::labelAt(t, 1, 6)->movie());
}

void tst_FormBzjcUpload::buttonsRefuseOutsideTheUsableState_data()
{
    QTest::addColumn<Row>("info");
    QTest::addColumn<QString>("text");
    QTest::newRow("signed off") << Row{} << QStringLiteral("您现在还没有登录系统，请登录后再操作！");
    QTest::newRow("not opened") << Row{{"ssohash", "s"}} << QStringLiteral("此项服务尚未开通，请开通后再操作！");
    QTest::newRow("unreachable") << Row{{"ssohash", "s"}, {"usercode", UserCode}}
                                 << QStringLiteral("此项服务暂时无法连接，请稍候重试！");
}

void tst_FormBzjcUpload::buttonsRefuseOutsideTheUsableState()
{
    QFETCH(Row, info);
    QFETCH(QString, text);
    FormBzjcUpload form;
    form.setClientID(ClientId);
    form.setAccountInfo(info);
    DialogAnswerer answerer;
    // One Ok press is queued for each click's refusal dialog.
    answerer.pressButton(QDialogButtonBox::Ok);
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(form.findChild<QPushButton *>("pushButtonAddFile"), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
    // Add-file and delete both refuse with the same text and title.
    QCOMPARE(answerer.seenTexts(), QStringList({text, text}));
    QCOMPARE(answerer.seenTitles(), QStringList({"提示", "提示"}));
}

void tst_FormBzjcUpload::deleteWithoutTickIsRefused()
{
    // A failed upload exists, but with nothing ticked delete asks for a selection.
    queue("a.txt", -1, "失败");
    auto form = listOf();
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(form->findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
    QCOMPARE(answerer.seenTexts(), QStringList{"请选择要删除的单子"});
}

void tst_FormBzjcUpload::deleteOfARunningUploadDeletesNothing()
{
    const int failed = queue("a.txt", -4, "拒绝");
    const int running = queue("b.txt", 1);
    auto form = listOf();
    // The header check box ticks every row, the running one included.
    form->findChild<QCheckBox *>("checkBox")->click();
    QCOMPARE(table(*form)->item(rowOfFile(*form, running), 0)->checkState(), Qt::Checked);
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    QTest::mouseClick(form->findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
    // One running upload among the ticked rows refuses the whole delete.
    QCOMPARE(answerer.seenTexts(), QStringList{"只能删除上传任务已经结束的单子！"});
    QCOMPARE(TabTest::rowOf(table(*form), 0, QString::number(failed)) >= 0, true);
    // Both stored uploads remain in the database.
    QCOMPARE(RowMapReader::rowCount(KOVDataBase::getAllUpload("bzjc", ClientId, UserCode)), 2);
}

void tst_FormBzjcUpload::deleteRemovesEndedUploads()
{
    // Failed (-1) and done (3) uploads are ticked, the queued one (0) is not.
    const int failed = queue("a.txt", -1, "失败");
    const int done = queue("b.txt", 3, "成功");
    const int kept = queue("c.txt", 0);
    auto form = listOf();
    QTableWidget *t = table(*form);
    t->item(rowOfFile(*form, failed), 0)->setCheckState(Qt::Checked);
    t->item(rowOfFile(*form, done), 0)->setCheckState(Qt::Checked);
    DialogAnswerer answerer;
    QTest::mouseClick(form->findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
    // A delete that succeeds raises no dialog.
    QCOMPARE(answerer.answered(), 0);
    QCOMPARE(t->rowCount(), 1);
    // Only the unticked queued upload is left, now in row 0.
    QCOMPARE(TabTest::rowOf(t, 0, QString::number(kept)), 0);
}

void tst_FormBzjcUpload::deleteNotStoredIsToldAndTheRowsStay()
{
    const int failed = queue("a.txt", -1, "失败");
    auto form = listOf();
    QTableWidget *t = table(*form);
    t->item(rowOfFile(*form, failed), 0)->setCheckState(Qt::Checked);
    DialogAnswerer answerer;
    answerer.pressButton(QDialogButtonBox::Ok);
    {
        // The storage fault holds only while this scope lives, so just the delete click meets a
        // read-only store.
        const StorageFault readOnly(StorageFault::ReadOnly);
        QVERIFY(readOnly.isActive());
        QTest::mouseClick(form->findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
    }
    QCOMPARE(answerer.seenTitles(), QStringList{"提示"});
    QCOMPARE(answerer.seenTexts(), QStringList{"部分单子未能删除，请稍后重试！"});
    // The failure is told in one prompt and the row is not removed.
    QCOMPARE(t->rowCount(), 1);
    QCOMPARE(TabTest::rowOf(t, 0, QString::number(failed)), 0);
}

void tst_FormBzjcUpload::rowsKeepTheirRecordsInEveryOrder()
{
    // States 3 and -1 with distinct messages, so a row that picked up another record's cells would
    // show it.
    const int a = queue("a.txt", 3, "成功A");
    const int b = queue("b.txt", -1, "失败B");
    auto form = listOf();
    QTableWidget *t = table(*form);
    QCOMPARE(t->rowCount(), 2);
    // Checks one file's row through its id: the name, the message in column 8's user data, path
    // and note joined by CRLF in the tooltip, and the type text in column 2.
    auto checkRow = [&](int fileId, const QString &name, const QString &message) {
        const int row = rowOfFile(*form, fileId);
        QVERIFY(row >= 0);
        QCOMPARE(TabTest::cellText(t, row, FileNameColumn), name);
        QCOMPARE(t->item(row, 8)->data(Qt::UserRole).toString(), message);
        QCOMPARE(t->item(row, FileNameColumn)->toolTip(), "文件：/data/" + name + "\r\n备注：备注" + name);
        QCOMPARE(TabTest::cellText(t, row, 2), QStringLiteral("号码文件"));
    };
    // The later row shows above the earlier one.
    QCOMPARE(rowOfFile(*form, b), 0);
    QCOMPARE(rowOfFile(*form, a), 1);
    checkRow(a, "a.txt", "成功A");
    checkRow(b, "b.txt", "失败B");
    // After the user sorts by file name, a redraw keeps that order, so a.txt comes first, and each
    // row keeps its own record's cells.
    t->sortByColumn(FileNameColumn, Qt::AscendingOrder);
    form->onDataUpdated();
    QCOMPARE(rowOfFile(*form, a), 0);
    checkRow(a, "a.txt", "成功A");
    checkRow(b, "b.txt", "失败B");
    form->resize(WidgetTest::UploadListSize);
    Screenshot::save(form.get(), Library);
}

void tst_FormBzjcUpload::uploadStateGivesPictureAndProgress_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("stateText");
    QTest::addColumn<QString>("progress");
    QTest::newRow("failed") << -2 << ":/task_error.png" << "" << "上传失败";
    // Percent 12.7 shows as 12%, the fraction dropped, not rounded up, for states that still
    // upload.
    QTest::newRow("queued") << 0 << "" << "" << "上传：12%";
    QTest::newRow("interrupted") << 2 << "" << "" << "上传：12%";
    QTest::newRow("uploaded") << 3 << ":/task_ok.png" << "" << "上传成功";
    // An unknown state shows a state text and no picture, while its progress column reads as
    // uploaded.
    QTest::newRow("unknown") << 4 << "" << "未知" << "上传成功";
}

void tst_FormBzjcUpload::uploadStateGivesPictureAndProgress()
{
    QFETCH(int, state);
    QFETCH(QString, picture);
    QFETCH(QString, stateText);
    QFETCH(QString, progress);
    // Every row is stored at 12.7 percent so the progress text can be compared.
    queue("a.txt", state, QString(), QString(), 12.7);
    auto form = listOf();
    QTableWidget *t = table(*form);
    QLabel *label = TabTest::labelAt(t, 0, 1);
    // The state label keeps the raw state in its value property.
    QCOMPARE(label->property("value").toInt(), state);
    if (!picture.isEmpty())
        QVERIFY(TabTest::showsPicture(label, picture));
    QCOMPARE(label->text(), stateText);
    // States 0 through 2 are animated.
    if (state >= 0 && state <= 2)
        QVERIFY(label->movie());
    // Progress may be drawn as a progress bar inside the cell widget or as a label; either must
    // carry the expected text.
    if (auto *bar = t->cellWidget(0, 7)->findChild<QProgressBar *>())
        QCOMPARE(bar->text(), progress);
    else
        QVERIFY(TabTest::labelAt(t, 0, 7)->text().contains(progress));
}

void tst_FormBzjcUpload::ticksAndSelectionReturnByFileId()
{
    const int a = queue("a.txt", 3);
    const int b = queue("b.txt", 3);
    const int c = queue("c.txt", 3);
    auto form = listOf();
    QTableWidget *t = table(*form);
    // Without a selection the first row is selected; the ticks return all the same.
    t->clearSelection();
    t->item(rowOfFile(*form, a), 0)->setCheckState(Qt::Checked);
    // Redraw with nothing selected.
    form->onDataUpdated();
    // The first row becomes selected, and the tick on a is kept.
    QCOMPARE(t->selectionModel()->selectedRows().value(0).row(), 0);
    QCOMPARE(t->item(rowOfFile(*form, a), 0)->checkState(), Qt::Checked);

    // Then c is ticked, b selected and d queued; d comes in at the top and shifts every other row
    // down.
    t->item(rowOfFile(*form, c), 0)->setCheckState(Qt::Checked);
    t->selectRow(rowOfFile(*form, b));
    queue("d.txt", 3);
    form->onDataUpdated();
    QCOMPARE(t->rowCount(), 4);
    // Selection and ticks are found again by file id, not by row number, and b stays unticked.
    QCOMPARE(t->selectionModel()->selectedRows().value(0).row(), rowOfFile(*form, b));
    QCOMPARE(t->item(rowOfFile(*form, a), 0)->checkState(), Qt::Checked);
    QCOMPARE(t->item(rowOfFile(*form, c), 0)->checkState(), Qt::Checked);
    QCOMPARE(t->item(rowOfFile(*form, b), 0)->checkState(), Qt::Unchecked);
}

// The user chose the third file and scrolled away from it to read others. A refresh every few
// seconds while files upload leaves the table where the user reads, and that file chosen.
void tst_FormBzjcUpload::refreshesKeepTheRowsInView()
{
    // A hundred rows, so the table needs to scroll.
    QList<int> files;
    for (int i = 0; i < 100; ++i)
        files << queue(QStringLiteral("f%1.txt").arg(i), 3);
    auto form = listOf();
    // The form is shown and activated so clicks, focus and rowAt work on real geometry.
    form->resize(816, 571);
    form->show();
    QTableWidget *t = table(*form);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    t->setFocus();
    // files.at(2) is the third file queued.
    const int chosen = files.at(2);
    // Clicks the centre of the chosen file's cell in column 3, which selects it and makes it
    // current.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(rowOfFile(*form, chosen), 3)).center());
    KOV_TRY_VERIFY(t->hasFocus());
    // Scrolls away from the chosen row and records the id of the top visible row.
    t->verticalScrollBar()->setValue(50);
    const QString top = t->item(t->rowAt(0), 0)->data(Qt::UserRole).toString();

    for (int refresh = 1; refresh <= 3; ++refresh) {
        // Refreshes 1 and 3 add a row at the top, which would push every row down by one; refresh
        // 2 adds none.
        if (refresh != 2)
            queue(QStringLiteral("g%1.txt").arg(refresh), 3);
        form->onDataUpdated();
        // The keyboard's place comes back once the event loop runs.
        QCoreApplication::processEvents();
        const QString context = QStringLiteral("refresh %1").arg(refresh);
        // The top visible row, the single selected row and the current row must all still be the
        // same files.
        QVERIFY2(t->item(t->rowAt(0), 0)->data(Qt::UserRole).toString() == top, qPrintable(context));
        const QModelIndexList selected = t->selectionModel()->selectedRows();
        QVERIFY2(selected.size() == 1 && selected.first().row() == rowOfFile(*form, chosen), qPrintable(context));
        QVERIFY2(t->currentIndex().row() == rowOfFile(*form, chosen), qPrintable(context));
    }
}

void tst_FormBzjcUpload::onlyTheUsersRedrawFocusesTheList_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("byUser");
    // Each sync row puts the focus in a different place; only the last row redraws through the
    // user's delete.
    QTest::newRow("a sync, the table had it") << int(FocusBeside::InTable) << false;
    QTest::newRow("a sync, a field beside had it") << int(FocusBeside::Beside) << false;
    QTest::newRow("a sync, the list hidden") << int(FocusBeside::BesideHidden) << false;
    QTest::newRow("the user's delete") << int(FocusBeside::Beside) << true;
}

// The list redraws at every sync pass and upload step, and when the user deletes files: only
// the user's redraw moves the focus, to the table.
void tst_FormBzjcUpload::onlyTheUsersRedrawFocusesTheList()
{
    QFETCH(int, place);
    QFETCH(bool, byUser);
    const auto at = FocusBeside::Place(place);
    // Two running uploads; a.txt becomes the current row.
    const int chosen = queue("a.txt", 1);
    queue("b.txt", 1);
    auto form = listOf();
    FocusBeside page(form.get());
    QVERIFY(page.show());
    QTableWidget *t = table(*form);
    t->setCurrentCell(rowOfFile(*form, chosen), FileNameColumn);
    // The focus is placed only after the current cell is set.
    QVERIFY(page.put(at, t));

    for (int redraw = 1; redraw <= 3; ++redraw) {
        // Each redraw adds a finished upload, which may be deleted.
        const int file = queue(QStringLiteral("c%1.txt").arg(redraw), 3);
        form->onDataUpdated();
        if (byUser) {
            // In the user's case that new row is ticked and deleted, redrawing the list again; the
            // running rows are never ticked, so the delete is allowed.
            t->item(rowOfFile(*form, file), 0)->setCheckState(Qt::Checked);
            QTest::mouseClick(form->findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
            QVERIFY(rowOfFile(*form, file) < 0);
        }
        QCoreApplication::processEvents();
        const QString context = QStringLiteral("redraw %1").arg(redraw);
        // page.expected gives where the focus must be for this place and cause.
        QVERIFY2(QApplication::focusWidget() == page.expected(at, byUser, t), qPrintable(context));
        if (at == FocusBeside::InTable)
            QVERIFY2(t->currentRow() == rowOfFile(*form, chosen), qPrintable(context));
    }
}

void tst_FormBzjcUpload::replyOfARow()
{
    // Four rows: no reply at all, a message only, a message with detail, and a detail only.
    const int plain = queue("plain.txt", 3);
    const int message = queue("message.txt", -4, "余额不足");
    // Detail text whose counts fill the detail dialog's labels; the 100 is read back from
    // labelTotalValid.
    const QString answer = QStringLiteral("[2024-05-06 10:11:12] 提交成功\r\n有效 100 无效 2 黑名单 3\r\n13800000000");
    const int detail = queue("detail.txt", 3, "成功", answer);
    const int detailOnly = queue("detailonly.txt", 3, QString(), answer);
    auto form = listOf();
    QTableWidget *t = table(*form);
    auto button = [&](int fileId) {
        return qobject_cast<QPushButton *>(t->cellWidget(rowOfFile(*form, fileId), 13));
    };
    // The reply button is disabled for rows without a message, whether or not they carry a detail.
    QVERIFY(!button(plain)->isEnabled());
    QVERIFY(!button(detailOnly)->isEnabled());
    QCOMPARE(button(message)->text(), QStringLiteral("查看"));

    DialogAnswerer answerer;
    answerer.setScreenshotLibrary(Library);
    // Ok answers a plain prompt, and the two handlers reject dialogs; the first also checks that
    // it is the reply-detail dialog and reads two of its labels.
    answerer.pressButton(QDialogButtonBox::Ok);
    QString black;
    answerer.handle([&](QWidget *dialog) {
        QCOMPARE(dialog->metaObject()->className(), "quickcheck::DialogSubmitResponseDetail");
        // The label text is kept to be compared after the dialog has closed.
        black = dialog->findChild<QLabel *>("label_11")->text();
        QCOMPARE(dialog->findChild<QLabel *>("labelTotalValid")->text(), QStringLiteral("100"));
        qobject_cast<QDialog *>(dialog)->reject();
    });
    answerer.handle([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
    // The message row's button shows its message in a prompt, and the detail row's button opens a
    // dialog.
    QTest::mouseClick(button(message), Qt::LeftButton);
    QTest::mouseClick(button(detail), Qt::LeftButton);
    // Rows can also be opened by a double click, regardless of whether their button is enabled.
    form->on_tableWidget_cellDoubleClicked(rowOfFile(*form, detailOnly), 2);
    form->on_tableWidget_cellDoubleClicked(rowOfFile(*form, plain), 2);
    // Four actions but three answered dialogs, so one of the double clicks opens nothing.
    QCOMPARE(answerer.answered(), 3);
    QCOMPARE(answerer.seenTitles().value(0), QStringLiteral("提示"));
    QCOMPARE(answerer.seenTexts().value(0), QStringLiteral("余额不足"));
    QCOMPARE(black, QStringLiteral("黑名单号码总数："));
}

KOV_WIDGET_TEST_MAIN(tst_FormBzjcUpload)
#include "tst_FormBzjcUpload.moc"
