/*
 * These tests drive the in-progress check table against a test database. Each test stores check
 * records with KOVDataBase::updateShkjCheckInfos, creates the form, calls setAccountInfo and then
 * onDataUpdated, and reads the result from the child QTableWidget named "tableWidget".
 * setAccountInfo alone only shows a placeholder; rows appear only after onDataUpdated. The check
 * table is emptied before every test, so each test sees only the records it stores.
 */
#include <quickcheck/FormShkjDealing.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <Screenshot.h>
#include <SqlTestHelpers.h>
#include <WidgetTest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>
#include <memory>

using Row = QMap<QString, QString>;

namespace {

const QString UserCode = QStringLiteral("u1");
// A non-empty ssohash makes the form treat the account as signed in; the placeholders test shows
// that an empty ssohash counts as signed out.
const Row Account{{"usercode", UserCode}, {"ssohash", "S-5ec2e7"}};

// The query code is "Q-" plus the id, so a code read from column 1 points back to its record. The
// default times are 10:00:00 and 10:02:05, 125 seconds apart.
Row record(const QString &ltfId, const QString &status, const QString &detail = "文件：a.txt\r\n号码：1000",
           const QString &finish = "2026-12-12 10:02:05")
{
    return {{"uqrycode", "Q-" + ltfId}, {"detail", detail}, {"hmzs", "1000"}, {"ltf_tj", ""}, {"ltf_list", ""},
            {"forecast_tj", ""}, {"forecast_list", ""}, {"inserttime", "2026-12-12 10:00:00"},
            {"finishtime", finish}, {"dealstatus", status}, {"ltfid", ltfId}};
}

} // namespace

class tst_FormShkjDealing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void placeholders();
    void onlyRecordsInProgressShow();
    void cells_data();
    void cells();
    void reloadsKeepTheUsersSort_data();
    void reloadsKeepTheUsersSort();
    void destructorLogs();

private:
    // findChild returns null when the name is missing, and the callers here dereference it without
    // a check.
    static QTableWidget *table(FormShkjDealing &form) { return form.findChild<QTableWidget *>("tableWidget"); }
    static QString text(FormShkjDealing &form, int row, int column)
    {
        // Cells that hold only a cell widget, or nothing, have no item, so they read as an empty
        // string.
        const QTableWidgetItem *item = table(form)->item(row, column);
        return item ? item->text() : QString();
    }

    // The fixture is created once in initTestCase and kept for the whole run. init clears its
    // SHKJ_CHECK table before each test.
    std::unique_ptr<DbTestFixture> m_database;
};

void tst_FormShkjDealing::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_FormShkjDealing::init()
{
    QVERIFY(SqlTest::exec("delete from user.SHKJ_CHECK"));
}

void tst_FormShkjDealing::placeholders()
{
    FormShkjDealing form;
    QTableWidget *t = table(form);
    QCOMPARE(form.findChild<QLabel *>("label")->text(), QString("检测状态监控"));
    QCOMPARE(t->columnCount(), 6);
    QCOMPARE(t->horizontalHeaderItem(4)->text(), QString("累计耗时（秒）"));
    // An empty row and an empty ssohash are both signed out: four disabled placeholder rows and
    // account state 1.
    for (const Row &account : {Row(), Row{{"usercode", UserCode}, {"ssohash", ""}}}) {
        form.setAccountInfo(account);
        QCOMPARE(t->rowCount(), 4);
        QVERIFY(!t->isEnabled());
        QCOMPARE(text(form, 1, 3), QString("   暂无信息"));
        QCOMPARE(form.m_accountState, 1);
    }
    form.setAccountInfo(Account);
    // A valid account shows the loading text and an animated label in the same cell until data
    // arrives.
    QCOMPARE(text(form, 1, 3), QString("  正在读取..."));
    QVERIFY(qobject_cast<QLabel *>(t->cellWidget(1, 3))->movie());
    QCOMPARE(form.m_accountState, 0);
    // Nothing in progress.
    form.onDataUpdated();
    QCOMPARE(text(form, 1, 3), QString("   暂无信息"));
}

void tst_FormShkjDealing::onlyRecordsInProgressShow()
{
    // Of the five records, only those with dealstatus "0" (L0 and L4) may show. Their order is not
    // fixed, so the codes are sorted before the comparison.
    QCOMPARE(KOVDataBase::updateShkjCheckInfos(SqlTest::rowMap({record("L0", "0"), record("L1", "1"), record("L2", "2"),
                                                       record("L3", "3"), record("L4", "0")}),
                                      UserCode), 0);
    FormShkjDealing form;
    form.setAccountInfo(Account);
    form.onDataUpdated();
    QTableWidget *t = table(form);
    QVERIFY(t->isEnabled());
    QCOMPARE(t->rowCount(), 2);
    QStringList codes{text(form, 0, 1), text(form, 1, 1)};
    codes.sort();
    QCOMPARE(codes, (QStringList{"Q-L0", "Q-L4"}));
    auto *state = qobject_cast<QLabel *>(t->cellWidget(0, 0));
    QCOMPARE(state->property("value").toString(), QString("0"));
    QVERIFY(!state->pixmap()->isNull());
    QCOMPARE(t->selectionModel()->selectedRows().first().row(), 0);
    form.resize(792, 300);
    form.show();
    Screenshot::save(&form, "KOVRiddle");
}

void tst_FormShkjDealing::cells_data()
{
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("seconds");
    // 10:00:00 to 10:02:05 gives 125 seconds. The file name is the text after the full-width
    // colon, up to the line break.
    QTest::newRow("file name") << "文件：a.txt\r\n号码：1000" << "2026-12-12 10:02:05" << "a.txt" << "125";
    // With no colon the file name is empty. Equal times give 0 seconds.
    QTest::newRow("no colon") << "a.txt" << "2026-12-12 10:00:00" << "" << "0";
    // With two colons, the name stops at the second colon. A finish time that does not parse gives
    // 0 seconds.
    QTest::newRow("two colons") << "文件：a.txt：备注" << "bad time" << "a.txt" << "0";
}

void tst_FormShkjDealing::cells()
{
    QFETCH(QString, detail);
    QFETCH(QString, finish);
    QFETCH(QString, fileName);
    QFETCH(QString, seconds);
    QCOMPARE(KOVDataBase::updateShkjCheckInfos(SqlTest::rowMap({record("L0", "0", detail, finish)}), UserCode), 0);
    FormShkjDealing form;
    form.setAccountInfo(Account);
    form.onDataUpdated();
    QTableWidget *t = table(form);
    QCOMPARE(text(form, 0, 5), fileName);
    QCOMPARE(t->item(0, 5)->toolTip(), detail);
    QCOMPARE(t->item(0, 5)->data(Qt::UserRole).toString(), detail);
    QCOMPARE(text(form, 0, 4), seconds);
    // Column 3 stores an int as its display data, not a string.
    QCOMPARE(t->item(0, 3)->data(Qt::DisplayRole).typeName(), "int");
    QCOMPARE(text(form, 0, 2), QString("2026-12-12 10:00:00"));
}

void tst_FormShkjDealing::reloadsKeepTheUsersSort_data()
{
    QTest::addColumn<Qt::SortOrder>("order");

    QTest::newRow("ascending") << Qt::AscendingOrder;
    QTest::newRow("descending") << Qt::DescendingOrder;
}

// The user sorts by "查询码"; the sync's reloads, a check coming in, keep that sort.
void tst_FormShkjDealing::reloadsKeepTheUsersSort()
{
    QFETCH(Qt::SortOrder, order);

    QCOMPARE(KOVDataBase::updateShkjCheckInfos(
        SqlTest::rowMap({record("L3", "0"), record("L1", "1"), record("L4", "0"), record("L0", "1")}), UserCode), 0);
    FormShkjDealing form;
    form.setAccountInfo(Account);
    form.onDataUpdated();
    QTableWidget *t = table(form);
    // Only L3 and L4 show at first. Each reload adds L5, L6 and L7 in turn, all in progress. After
    // the first reload, ascending gives Q-L3 Q-L4 Q-L5 and descending gives Q-L5 Q-L4 Q-L3.
    t->horizontalHeader()->setSortIndicator(1, order);
    for (int reload = 1; reload <= 3; ++reload) {
        QCOMPARE(KOVDataBase::updateShkjCheckInfos(SqlTest::rowMap({record(QStringLiteral("L%1").arg(reload + 4), "0")}),
                                                   UserCode), 0);
        form.onDataUpdated();
        QStringList codes;
        for (int row = 0; row < t->rowCount(); ++row)
            codes << text(form, row, 1);
        QStringList sorted = codes;
        sorted.sort();
        if (order == Qt::DescendingOrder)
            std::reverse(sorted.begin(), sorted.end());
        QVERIFY2(codes == sorted, qPrintable(codes.join(QLatin1Char(' '))));
        QCOMPARE(t->horizontalHeader()->sortIndicatorSection(), 1);
    }
}

void tst_FormShkjDealing::destructorLogs()
{
    DebugCapture capture;
    // The form is created and destroyed without an account, and exactly one destruction line must
    // be logged.
    delete new FormShkjDealing;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRiddle.FormShkjDealing Destroyed."), 1);
}

KOV_WIDGET_TEST_MAIN(tst_FormShkjDealing)
#include "tst_FormShkjDealing.moc"
