/*
 * Checks the upload list tab, which reads user u1's queued uploads from FILE_UPLOAD through
 * KOVDataBase and asks no service. queue() stores one upload and sets its state, percent and
 * messages. signedOnTab() builds a sized, signed-on tab and loads it. The tests then find each row
 * by the file id kept under Qt::UserRole in column 0 and check its icons, labels, progress bar,
 * view button and dialogs. init empties FILE_UPLOAD before each test, so row counts start from
 * zero.
 */
#include <abuse/FormWoolUpload.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <WidgetTest.h>

#include <database/KOVDataBase.h>

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

// Holds only usercode and ssohash; the tab treats this as signed on.
const Row SignedOn{{"usercode", "u1"}, {"ssohash", "S"}};

// Stores an upload whose memo is "memo %2", sets its state with message and detail, and sets a
// percent only when one is given, e.g. "37.9" is stored as 37.9. A nonzero return from any store
// call fails the test.
int queue(const QString &name, const QString &type, int state, const QString &percent = QString(),
          const QString &message = QString(), const QString &detail = QString())
{
    if (KOVDataBase::addFileUpload("wool", "", "u1", name, "/data/" + name, type, "1", "memo %2") != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    // The new row is taken to be the one with the largest FILE_ID.
    const int id = SqlTest::value("select max(FILE_ID) from user.FILE_UPLOAD").toInt();
    if (KOVDataBase::updateFileUploadState(id, state, message, detail) != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    if (!percent.isEmpty())
        if (KOVDataBase::updateFileUploadPercent(id, percent.toDouble()) != 0)
            QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    return id;
}

// Returns -1 when no row carries that file id.
int rowOf(const QTableWidget *table, int fileId)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0) && table->item(row, 0)->data(Qt::UserRole).toInt() == fileId)
            return row;
    }
    return -1;
}

// Compares the pictures as QImage, since QPixmap has no equality operator; any widget that is not
// a QLabel gives false.
bool showsPicture(const QWidget *widget, const QString &path)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    return label && label->pixmap(Qt::ReturnByValue).toImage() == QPixmap(path).toImage();
}

} // namespace

class tst_FormWoolUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void emptyQueueShowsThePlaceholder();
    void rowsShowTheirStates();
    void viewShowsTheMessage();
    void newestFirstAndTicksAndSelectionReturn();
    void deleteAndAddAskForTicksAndSignOn();

private:
    // The tab is resized and signed on before onDataUpdated, so the rows are loaded into a tab of
    // its final size.
    std::unique_ptr<FormWoolUpload> signedOnTab()
    {
        auto tab = std::make_unique<FormWoolUpload>();
        tab->resize(WidgetTest::UploadListSize);
        tab->setAccountInfo(SignedOn);
        tab->onDataUpdated();
        return tab;
    }
    static QTableWidget *tableOf(FormWoolUpload &tab) { return tab.findChild<QTableWidget *>("tableWidget"); }

    std::unique_ptr<DbTestFixture> m_database;
};

void tst_FormWoolUpload::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormWoolUpload::init()
{
    // Each test starts with an empty queue, so the row counts it checks are only its own rows.
    QVERIFY(SqlTest::exec("delete from user.FILE_UPLOAD"));
}

void tst_FormWoolUpload::emptyQueueShowsThePlaceholder()
{
    FormWoolUpload tab;
    auto *table = tableOf(tab);
    // Height and column count are fixed before any sign-on.
    QCOMPARE(tab.maximumHeight(), 170);
    QCOMPARE(table->columnCount(), 14);
    tab.setAccountInfo(SignedOn);
    // Once signed on but not yet loaded, the list shows a reading placeholder.
    QCOMPARE(table->item(1, 6)->text(), QString("  正在读取..."));
    tab.onDataUpdated();
    // An empty queue gives 3 placeholder rows in a disabled table.
    QCOMPARE(table->rowCount(), 3);
    QVERIFY(!table->isEnabled());
    QCOMPARE(table->item(1, 6)->text(), QString("   暂无信息"));
}

void tst_FormWoolUpload::rowsShowTheirStates()
{
    // States 0, 1, -4, 4 and 3 cover queued, running, failed, a state the tab does not name, and
    // done; types "1", "2" and "3" give the three type texts checked below.
    const int queued = queue("a.txt", "1", 0);
    const int running = queue("b.txt", "2", 1, "37.9");
    const int failed = queue("c.txt", "1", -4, QString(), "余额不足");
    const int unknown = queue("d.txt", "3", 4);
    const int done = queue("e.txt", "1", 3, "100", "上传成功，号码全部接收。", "detail");
    auto tab = signedOnTab();
    auto *table = tableOf(*tab);
    QCOMPARE(table->rowCount(), 5);

    int row = rowOf(table, queued);
    QCOMPARE(table->cellWidget(row, 1)->toolTip(), QString("正在上传，请稍候"));
    QCOMPARE(table->cellWidget(row, 7)->findChild<QProgressBar *>()->text(), QString("上传：0%"));
    // A queued upload has nothing to view yet, so its button in column 13 is disabled.
    QVERIFY(!table->cellWidget(row, 13)->isEnabled());
    QCOMPARE(table->item(row, 2)->text(), QString("号码文件"));
    // The tooltip is filled in one pass: the memo's "%2" stays as it is.
    QCOMPARE(table->item(row, 3)->toolTip(), QString("文件：/data/a.txt\r\n备注：memo %2"));

    row = rowOf(table, running);
    // 37.9 percent shows as 37 on the bar.
    QCOMPARE(table->cellWidget(row, 7)->findChild<QProgressBar *>()->value(), 37);
    QCOMPARE(table->item(row, 2)->text(), QString("号段文件"));

    row = rowOf(table, failed);
    QVERIFY(showsPicture(table->cellWidget(row, 1), ":/task_error.png"));
    QCOMPARE(qobject_cast<QLabel *>(table->cellWidget(row, 7))->text(), QString("<font color=red>上传失败</>"));
    // A failed row enables its view button.
    QVERIFY(table->cellWidget(row, 13)->isEnabled());

    row = rowOf(table, unknown);
    QCOMPARE(qobject_cast<QLabel *>(table->cellWidget(row, 1))->text(), QString("未知"));
    // State 4 shows "未知" as the state icon, but column 7 still reads "上传成功".
    QCOMPARE(qobject_cast<QLabel *>(table->cellWidget(row, 7))->text(), QString("上传成功"));
    QCOMPARE(table->item(row, 2)->text(), QString("未知"));

    row = rowOf(table, done);
    QVERIFY(showsPicture(table->cellWidget(row, 1), ":/task_ok.png"));
    QVERIFY(Screenshot::save(tab.get(), "KOVWool"));
}

void tst_FormWoolUpload::viewShowsTheMessage()
{
    const int failed = queue("c.txt", "1", -4, QString(), "余额不足");
    auto tab = signedOnTab();
    auto *table = tableOf(*tab);
    DialogAnswerer answerer;
    // Column 13 holds the view button; the click shows the stored message in a dialog titled "提示".
    QTest::mouseClick(qobject_cast<QPushButton *>(table->cellWidget(rowOf(table, failed), 13)), Qt::LeftButton);
    // A double click acts as "查看".
    tab->on_tableWidget_cellDoubleClicked(rowOf(table, failed), 4);
    QCOMPARE(answerer.seenTexts(), (QStringList{"余额不足", "余额不足"}));
    QCOMPARE(answerer.seenTitles(), (QStringList{"提示", "提示"}));
}

void tst_FormWoolUpload::newestFirstAndTicksAndSelectionReturn()
{
    // a is stored first, so b has the larger id; the names are chosen so that name order runs
    // against id order.
    const int a = queue("b-second.txt", "1", 0);
    const int b = queue("a-first.txt", "1", 0);
    auto tab = signedOnTab();
    auto *table = tableOf(*tab);
    // The newest upload, b, is listed first.
    QCOMPARE(rowOf(table, b), 0);
    QCOMPARE(rowOf(table, a), 1);
    QCOMPARE(table->item(0, 3)->text(), QString("a-first.txt"));

    // Sorted by "文件名", each row whole.
    table->sortByColumn(3, Qt::DescendingOrder);
    tab->onDataUpdated();
    // After the reload the sort by column 3 still holds, with a on top.
    QCOMPARE(rowOf(table, a), 0);
    QCOMPARE(table->item(0, 3)->text(), QString("b-second.txt"));

    // Ticks return also without a selection; the selection returns by file id.
    table->clearSelection();
    table->item(rowOf(table, b), 0)->setCheckState(Qt::Checked);
    tab->onDataUpdated();
    QCOMPARE(table->item(rowOf(table, b), 0)->checkState(), Qt::Checked);
    table->selectRow(rowOf(table, b));
    tab->onDataUpdated();
    QVERIFY(table->item(rowOf(table, b), 0)->isSelected());
    // Selecting does not clear the tick; both return after the reload.
    QCOMPARE(table->item(rowOf(table, b), 0)->checkState(), Qt::Checked);
}

void tst_FormWoolUpload::deleteAndAddAskForTicksAndSignOn()
{
    const int running = queue("a.txt", "1", 1, "50");
    queue("b.txt", "1", 3);
    auto tab = signedOnTab();
    auto *table = tableOf(*tab);
    {
        DialogAnswerer answerer;
        QTest::mouseClick(tab->findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
        // Nothing ticked gives this prompt and deletes nothing.
        QCOMPARE(answerer.seenTexts(), QStringList{"请选择要删除的单子"});
    }
    // Deleted in any state, without a question.
    table->item(rowOf(table, running), 0)->setCheckState(Qt::Checked);
    {
        DialogAnswerer answerer;
        QTest::mouseClick(tab->findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
        // No dialog was answered: the ticked running row goes without a question.
        QCOMPARE(answerer.answered(), 0);
    }
    // One row is left both in FILE_UPLOAD and in the table.
    QCOMPARE(SqlTest::value("select count(*) from user.FILE_UPLOAD").toInt(), 1);
    QCOMPARE(table->rowCount(), 1);

    tab->setAccountInfo({});
    DialogAnswerer answerer;
    QTest::mouseClick(tab->findChild<QPushButton *>("pushButtonAddFile"), Qt::LeftButton);
    QTest::mouseClick(tab->findChild<QPushButton *>("pushButtonDel"), Qt::LeftButton);
    // Signed out, each of the two buttons shows only the sign-on prompt; no file dialog is
    // answered before it.
    QCOMPARE(answerer.seenTexts(), (QStringList{"您现在还没有登录系统，请登录后再操作！",
                                                "您现在还没有登录系统，请登录后再操作！"}));
}

KOV_WIDGET_TEST_MAIN(tst_FormWoolUpload)
#include "tst_FormWoolUpload.moc"
