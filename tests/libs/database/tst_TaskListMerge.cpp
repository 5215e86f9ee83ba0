#include "DbTestFixture.h"
#include "DebugCapture.h"
#include "HeldDatabase.h"
#include "SqlTestHelpers.h"
#include "TestBound.h"
#include "WriteInProgress.h"

#include <database/DbLock_p.h>
#include <database/DbOperation_p.h>
#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>
#include <database/ShkjDB.h>

#include <QSqlRecord>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

using Row = QMap<QString, QString>;

namespace {

// The syncs' merges of the three modules' task tables, and the older quick-check table's.
enum Merge { WoolRunning, WoolFinished, BzjcRunning, BzjcFinished, Quick, QuickOlder };

const char *const kTables[] = {"user.WOOL_CHECK_DEALING", "user.WOOL_CHECK_FINISHED", "user.BZJC_CHECK_DEALING",
                               "user.BZJC_CHECK_FINISHED", "user.SHXZ_SHKJ", "user.SHKJ_CHECK"};

const QString User = QStringLiteral("u1");
const QString Client = QStringLiteral("c1");

// A listed task of the merge's list, every key the merge reads filled from id and mark.
Row task(Merge merge, const QString &id, const QString &mark = QStringLiteral("a"))
{
    switch (merge) {
    case WoolRunning:
    case WoolFinished: {
        Row row{{"taskid", id},         {"pnumfiletype", "1"},       {"origfilename", "n" + id},
                {"hmzs", "100"},        {"feecount", "90"},          {"createtime", "2024-01-02 03:04:05"},
                {"state", "4"},         {"statestr", "检测中"},      {"duefee", "1.5"},
                {"settlefee", "1"},     {"giftfee", "0.5"},          {"memo", mark},
                {"serialnum", "1"},     {"usercode", "x"}};
        if (merge == WoolFinished) {
            row.insert("zcsl", "70");
            row.insert("ycsl", "20");
            row.insert("wzsl", "10");
            row.insert("finishtime", "2024-01-02 04:05:06");
            row.insert("isdeliver", "0");
            row.insert("delivertime", "dt");
        }
        return row;
    }
    case BzjcRunning:
    case BzjcFinished: {
        Row row{{"batchid", id},      {"batchtype", "1"},   {"detail", mark},     {"resulttj", "tj"},
                {"submittime", "s"},  {"settlefee", "2.5"}, {"giftfee", "0.5"},   {"numcount", "10"},
                {"dlcount", "3"},     {"finishcount", "4"}, {"optstatus", "2"},   {"usercode", "x"}};
        if (merge == BzjcRunning) {
            row.insert("tftime", "tf");
            row.insert("vftime", "vf");
            row.insert("isverify", "1");
        } else {
            row.insert("finishtime", "f");
            row.insert("ispass", "1");
            row.insert("isdeliver", "0");
            row.insert("delivertime", "dt");
        }
        return row;
    }
    case Quick:
    case QuickOlder: {
        Row row{{"uqrycode", "q" + id},  {"detail", mark},         {"hmzs", "120"},
                {"ltf_tj", "tj"},        {"ltf_list", "1,2,3"},    {"forecast_tj", "ftj"},
                {"forecast_list", "4,5"}, {"inserttime", "2021-03-04 05:06:07"},
                {"finishtime", ""},      {"dealstatus", "2"},      {"ltfid", id}};
        if (merge == Quick)
            row.insert("memo", "m" + id);
        return row;
    }
    }
    return Row();
}

QString keyOf(Merge merge)
{
    return merge == WoolRunning || merge == WoolFinished ? QStringLiteral("taskid")
           : merge == Quick || merge == QuickOlder       ? QStringLiteral("ltfid")
                                                         : QStringLiteral("batchid");
}

bool finished(Merge merge)
{
    return merge == WoolFinished || merge == BzjcFinished;
}

// A pass of the merge's sync: the finished lists are pruned to the list and then merged. True
// when every store call reported everything stored.
bool pass(Merge merge, const QList<Row> &list)
{
    const QMultiMap<QString, QString> rows = SqlTest::rowMap(list);
    QStringList ids;
    for (const Row &row : list)
        ids << row.value(keyOf(merge));
    switch (merge) {
    case WoolRunning:
        return KOVDataBase::updateWoolCheckDealInfos(rows, User) == 0;
    case WoolFinished: {
        const int pruned = KOVDataBase::deleteWoolFinishExceptSrvIDs(User, ids);
        return KOVDataBase::updateWoolCheckFinishInfos(rows, User) == 0 && pruned == 0;
    }
    case BzjcRunning:
        return KOVDataBase::updateBzjcCheckDealInfos(rows, User, Client) == 0;
    case BzjcFinished: {
        const int pruned = KOVDataBase::deleteBzjcFinishExceptSrvIDs(Client, User, ids);
        return KOVDataBase::updateBzjcCheckFinishInfos(rows, User, Client) == 0 && pruned == 0;
    }
    case Quick:
        return ShkjDB::updateShkjCheckInfos(rows, User) == 0;
    case QuickOlder:
        return KOVDataBase::updateShkjCheckInfos(rows, User) == 0;
    }
    return false;
}

bool exec(const QString &sql, const QVariantList &values)
{
    return SqlTest::exec(sql, values);
}

// The same pass as one transaction that deletes and inserts every task it stores, statement
// for statement as the merges wrote before they wrote only what changed.
void referencePass(Merge merge, const QList<Row> &list)
{
    const RowMapReader rows(SqlTest::rowMap(list));
    const auto values = [&](int row, const QStringList &keys) {
        QVariantList values;
        for (const QString &key : keys)
            values << rows.value(key, row);
        return values;
    };
    const auto number = [&](int row, const QString &key) { return QVariant(rows.value(key, row).toInt()); };
    QVERIFY(exec("BEGIN", {}));
    switch (merge) {
    case WoolRunning:
        exec("delete from user.wool_check_dealing", {});
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QString id = rows.value("taskid", i);
            exec("delete from user.file_upload where server_fid = ? and module_id = 'wool' and user_code = ?",
                 {id, User});
            exec("insert into user.wool_check_dealing( TASKID, USERCODE, PNUMFILETYPE, ORIGFILENAME, HMZS, "
                 "FEE_COUNT, CREATE_TIME, STATE, STATESTR, DUEFEE, SETTLEFEE, GIFTFEE, MEMO ) "
                 "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                 QVariantList{id, User} + values(i, {"pnumfiletype", "origfilename"})
                     + QVariantList{number(i, "hmzs"), number(i, "feecount")}
                     + values(i, {"createtime", "state", "statestr", "duefee", "settlefee", "giftfee", "memo"}));
        }
        break;
    case WoolFinished: {
        QStringList ids;
        for (int i = 0; i < rows.rowCount(); ++i)
            ids << "'" + rows.value("taskid", i) + "'";
        exec(ids.isEmpty() ? QStringLiteral("delete from user.wool_check_finished where usercode = ?")
                           : "delete from user.wool_check_finished where usercode = ? and TASKID not in ("
                                 + ids.join(',') + ")",
             {User});
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QString id = rows.value("taskid", i);
            if (!SqlTest::value("select CACHE_LOCAL_PATH from user.wool_check_finished where TASKID = ?", {id})
                     .toString()
                     .isEmpty())
                continue;
            exec("delete from user.wool_check_finished where TASKID = ?", {id});
            exec("insert into user.wool_check_finished( TASKID, USERCODE, PNUMFILETYPE, ORIGFILENAME, HMZS, ZCSL, "
                 "YCSL, WZSL, FEE_COUNT, CREATE_TIME, FINISH_TIME, STATE, STATESTR, DUEFEE, SETTLEFEE, GIFTFEE, "
                 "MEMO, ISDELIVER, DELIVER_TIME ) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                 QVariantList{id, User} + values(i, {"pnumfiletype", "origfilename"})
                     + QVariantList{number(i, "hmzs"), number(i, "zcsl"), number(i, "ycsl"), number(i, "wzsl"),
                                    number(i, "feecount")}
                     + values(i, {"createtime", "finishtime", "state", "statestr", "duefee", "settlefee",
                                  "giftfee", "memo", "isdeliver", "delivertime"}));
        }
        break;
    }
    case BzjcRunning:
        exec("delete from user.bzjc_check_dealing where client_id = ?", {Client});
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QString id = rows.value("batchid", i);
            exec("delete from user.file_upload where server_fid = ? and module_id = 'bzjc' and client_id = ?",
                 {id, Client});
            exec("insert into user.bzjc_check_dealing( BATCH_ID ,BATCH_TYPE ,CLIENT_ID,USER_CODE , DETAIL ,"
                 "RESULT_TJ ,SUBMIT_TIME,TF_TIME, VF_TIME ,ISVERIFY,SETTLE_FEE,GIFT_FEE , NUM_COUNT ,"
                 "DOWNLOAD_COUNT ,FINISH_COUNT , OPT_STATUS) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                 QVariantList{id, rows.value("batchtype", i), Client, User}
                     + values(i, {"detail", "resulttj", "submittime", "tftime", "vftime", "isverify", "settlefee",
                                  "giftfee"})
                     + QVariantList{number(i, "numcount"), number(i, "dlcount"), number(i, "finishcount"),
                                    rows.value("optstatus", i)});
        }
        break;
    case BzjcFinished: {
        QStringList ids;
        for (int i = 0; i < rows.rowCount(); ++i)
            ids << "'" + rows.value("batchid", i) + "'";
        exec(ids.isEmpty() ? QStringLiteral("delete from user.bzjc_check_finished where client_id = ? and user_code = ?")
                           : "delete from user.bzjc_check_finished where client_id = ? and user_code = ? and "
                             "BATCH_ID not in (" + ids.join(',') + ")",
             {Client, User});
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QString id = rows.value("batchid", i);
            if (!SqlTest::value("select CACHE_LOCAL_PATH from user.bzjc_check_finished where CLIENT_ID = ? and "
                                "BATCH_ID = ?",
                                {Client, id})
                     .toString()
                     .isEmpty())
                continue;
            exec("delete from user.bzjc_check_finished where CLIENT_ID = ? and BATCH_ID = ?", {Client, id});
            exec("insert into user.bzjc_check_finished( BATCH_ID ,BATCH_TYPE ,CLIENT_ID,USER_CODE , DETAIL ,"
                 "RESULT_TJ ,SUBMIT_TIME,FINISH_TIME, SETTLE_FEE,GIFT_FEE , NUM_COUNT ,DOWNLOAD_COUNT ,"
                 "FINISH_COUNT , OPT_STATUS, ISPASS,ISDELIVER,DELIVER_TIME) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                 QVariantList{id, rows.value("batchtype", i), Client, User}
                     + values(i, {"detail", "resulttj", "submittime", "finishtime", "settlefee", "giftfee",
                                  "numcount", "dlcount", "finishcount", "optstatus", "ispass", "isdeliver",
                                  "delivertime"}));
        }
        break;
    }
    case Quick:
    case QuickOlder: {
        const bool older = merge == QuickOlder;
        const QString table = older ? "user.shkj_check" : "user.shxz_shkj";
        QStringList keys{"uqrycode",      "detail",     "hmzs",       "ltf_tj",     "ltf_list", "forecast_tj",
                         "forecast_list", "inserttime", "finishtime", "dealstatus", "ltfid"};
        if (!older)
            keys << "memo";
        exec("delete from " + table + " where deal_status='0' or deal_status='1'", {});
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QString id = rows.value("ltfid", i);
            if (older)
                exec("delete from user.FILE_UPLOAD where SERVER_FID = ?", {id});
            else
                exec("delete from user.FILE_UPLOAD where SERVER_FID = ? and MODULE_ID = 'shkj' and USER_CODE = ?",
                     {id, User});
            const QVariantList listed = values(i, keys) + QVariantList{User};
            const QString insert =
                "insert into " + table
                + "( QUERY_CODE,DETAIL,HMZS,LTF_TJ,LTF_LIST,FORCAST_TJ , FORCAST_LIST,INSERT_TIME ,FINISH_TIME,"
                  "DEAL_STATUS,LTF_ID," + (older ? "" : "memo,") + "USER_CODE) VALUES(?,?,?,?,?,?,?,?,?,?,?,?"
                + (older ? ")" : ",?)");
            const bool isStored =
                SqlTest::value("select count(*) from " + table + " where LTF_ID = ?", {id}).toInt() > 0;
            const QString path =
                SqlTest::value("select CACHE_LOCAL_PATH from " + table + " where LTF_ID = ?", {id}).toString();
            if (!older && isStored) {
                exec("update user.shxz_shkj set QUERY_CODE=?,DETAIL=?,HMZS=?,LTF_TJ=?,LTF_LIST=?,FORCAST_TJ=?,"
                     "FORCAST_LIST=?,INSERT_TIME=?,FINISH_TIME=?,DEAL_STATUS=?,LTF_ID=?,memo=?,USER_CODE=? "
                     "where ltf_id=?",
                     listed + QVariantList{id});
                continue;
            }
            if (older) {
                if (!path.isEmpty())
                    continue;
                exec("delete from user.shkj_check where LTF_ID = ?", {id});
            }
            exec(insert, listed);
        }
        break;
    }
    }
    QVERIFY(exec("COMMIT", {}));
}

// Every row of the merge's table and of the upload queue, each as its columns' texts (NULL
// and its type told apart), in a fixed order: what a merge stored, rowids aside.
QStringList stored(Merge merge)
{
    QStringList lines;
    for (const QString &table : {QString::fromLatin1(kTables[merge]), QStringLiteral("user.FILE_UPLOAD")}) {
        QSqlQuery query(QSqlDatabase::database());
        query.exec("select * from " + table);
        while (query.next()) {
            QStringList cells;
            for (int i = 0; i < query.record().count(); ++i) {
                const QVariant value = query.value(i);
                cells << (value.isNull() ? QStringLiteral("NULL") : QString::fromLatin1(value.typeName()) + ':' + value.toString());
            }
            lines << table + ' ' + cells.join('|');
        }
    }
    lines.sort();
    return lines;
}

qlonglong totalChanges()
{
    DbOperation op;
    return op.number(QStringLiteral("select total_changes()"));
}

void clear()
{
    for (const char *table : kTables)
        QVERIFY(exec(QStringLiteral("delete from %1").arg(QLatin1String(table)), {}));
    QVERIFY(exec("delete from user.FILE_UPLOAD", {}));
}

// Three write steps' worth of listed tasks of the merge's list.
QList<Row> threeStepsOfTasks(Merge merge)
{
    QList<Row> list;
    for (int i = 0; i < 3 * DbOperation::WriteStepItems; ++i)
        list << task(merge, QString::number(2000 + i));
    return list;
}

// A pass of list whose every write step is a part of its own, between run between the parts;
// lines gets the debug lines it wrote. True when the pass reported everything stored.
bool passStepByStep(Merge merge, const QList<Row> &list, const std::function<void()> &between, QStringList &lines)
{
    DbOperation::setBetweenParts(between);
    DbOperation::setStepPerWritePart(true);
    std::optional<DebugCapture> capture(std::in_place);
    const bool passed = pass(merge, list);
    DbOperation::setStepPerWritePart(false);
    DbOperation::setBetweenParts({});
    lines = capture->lines();
    return passed;
}

// The next pass stores the list as one transaction writing every task does.
void nextPassCompletes(Merge merge, const QList<Row> &list)
{
    QVERIFY(pass(merge, list));
    const QStringList completed = stored(merge);
    clear();
    referencePass(merge, list);
    QCOMPARE(completed, stored(merge));
}

// Who waits for the database while a write goes on.
enum class Waiter { Window, WaitedFor, MarkedWhileWaiting, Background };

} // namespace

Q_DECLARE_METATYPE(Merge)
Q_DECLARE_METATYPE(Waiter)

class tst_TaskListMerge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void aPassWritesOnlyTheRowsThatChanged_data();
    void aPassWritesOnlyTheRowsThatChanged();
    void aPassStoresWhatTheWholeListMergeStored_data();
    void aPassStoresWhatTheWholeListMergeStored();
    void theWindowsWritesBetweenThePartsOfAPassStay_data();
    void theWindowsWritesBetweenThePartsOfAPassStay();
    void aThreadWaitingForTheDatabaseHasItAfterOneStepOfAWrite_data();
    void aThreadWaitingForTheDatabaseHasItAfterOneStepOfAWrite();
    void aListReadInTheBackgroundWaitsForThePassThatStoresIt();
    void aPruneToNoListDeletesOnlyTheUsersRows_data();
    void aPruneToNoListDeletesOnlyTheUsersRows();
    void aPartWhoseCommitFailsFailsThePass_data();
    void aPartWhoseCommitFailsFailsThePass();
    void aPassAskedToStopEndsAtItsNextPart_data();
    void aPassAskedToStopEndsAtItsNextPart();
    void aRowThatFailsStopsNoOtherRowOfItsPart_data();
    void aRowThatFailsStopsNoOtherRowOfItsPart();
    void aCachedPathNoRowTookIsReportedAsFailed_data();
    void aCachedPathNoRowTookIsReportedAsFailed();

private:
    std::unique_ptr<DbTestFixture> m_fixture;
    // The anti-abuse merges' debug lines, a line a task written, kept out of the log.
    DebugCapture m_lines;
};

void tst_TaskListMerge::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());
}

void tst_TaskListMerge::init()
{
    clear();
}

void tst_TaskListMerge::aPassWritesOnlyTheRowsThatChanged_data()
{
    QTest::addColumn<Merge>("merge");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("written");
    const QList<QPair<Merge, const char *>> merges = {{WoolRunning, "anti-abuse running"},
                                                      {WoolFinished, "anti-abuse finished"},
                                                      {BzjcRunning, "number check running"},
                                                      {BzjcFinished, "number check finished"},
                                                      {Quick, "quick check"},
                                                      {QuickOlder, "older quick check"}};
    for (const auto &merge : merges) {
        const auto row = [&](const char *change, int written) {
            QTest::addRow("%s, %s", merge.second, change) << merge.first << QString::fromLatin1(change) << written;
        };
        row("the same list", 0);
        row("one task changed", 1);
        row("one task new", 1);
        row("one task gone", 1);
        row("every task changed", 300);
        // The same values in other texts: what SQLite stores of them is the same.
        if (merge.first == WoolRunning || merge.first == WoolFinished)
            row("a fee as 1.50", 0);
        if (merge.first == BzjcRunning)
            row("a count as 010", 0);
    }
}

// A pass writes only the rows that differ from what is stored: none for the list as stored,
// one for one task changed, new or gone.
void tst_TaskListMerge::aPassWritesOnlyTheRowsThatChanged()
{
    QFETCH(Merge, merge);
    QFETCH(QString, change);
    QFETCH(int, written);

    // Quick-check records running, the only ones a list that lacks them takes away.
    const auto listed = [&](const QString &id, const QString &mark) {
        Row row = task(merge, id, mark);
        if (merge == Quick || merge == QuickOlder)
            row["dealstatus"] = "1";
        return row;
    };
    const auto list = [&](const QString &mark) {
        QList<Row> rows;
        for (int i = 0; i < 300; ++i)
            rows << listed(QString::number(1000 + i), mark);
        return rows;
    };
    pass(merge, list("a"));
    QList<Row> next = list(change == "every task changed" ? "b" : "a");
    if (change == "one task changed")
        next[150] = listed("1150", "b");
    else if (change == "one task new")
        next << listed("2000", "a");
    else if (change == "one task gone")
        next.removeAt(150);
    else if (change == "a fee as 1.50")
        next[150]["duefee"] = "1.50";
    else if (change == "a count as 010")
        next[150]["numcount"] = "010";

    const qlonglong before = totalChanges();
    pass(merge, next);
    QCOMPARE(totalChanges() - before, qlonglong(written));
}

void tst_TaskListMerge::aPassStoresWhatTheWholeListMergeStored_data()
{
    QTest::addColumn<Merge>("merge");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QList<Row>>("list");

    const auto upload = [](const char *module, const char *client, const char *user, const char *serverId) {
        return QStringLiteral("insert into user.FILE_UPLOAD(MODULE_ID, CLIENT_ID, USER_CODE, SERVER_FID) "
                              "values ('%1', '%2', '%3', '%4')")
            .arg(module, client, user, serverId);
    };
    const QStringList uploads = {upload("wool", "", "u1", "1"), upload("wool", "", "u2", "1"),
                                 upload("bzjc", "c1", "u1", "1"), upload("bzjc", "c2", "u1", "1"),
                                 upload("shkj", "", "u1", "1"),  upload("shkj", "", "u2", "1"),
                                 upload("wool", "", "u1", "9"),  upload("shkj", "", "u1", "9")};

    // Anti-abuse running tasks: every user's go but the listed, counts as numbers.
    Row abc = task(WoolRunning, "2", "abc");
    abc["hmzs"] = "abc";
    abc["feecount"] = "1.5";
    QTest::newRow("anti-abuse running: other users, counts, uploads")
        << WoolRunning
        << QStringList{"insert into user.WOOL_CHECK_DEALING(TASKID, USERCODE, MEMO) values ('1', 'u2', 'old')",
                       "insert into user.WOOL_CHECK_DEALING(TASKID, USERCODE, MEMO) values ('3', 'u2', 'old')",
                       "insert into user.WOOL_CHECK_DEALING(TASKID, USERCODE, HMZS, MEMO) values ('2', 'u1', 7, 'a')"}
               + uploads
        << QList<Row>{task(WoolRunning, "1"), abc, task(WoolRunning, "4"), task(WoolRunning, "1", "again")};

    // Anti-abuse finished tasks: a cached task keeps its row, an empty path is replaced.
    const QString wool = "insert into user.WOOL_CHECK_FINISHED(TASKID, USERCODE, MEMO, ISDELIVER, DUEFEE, "
                         "CACHE_LOCAL_PATH) values ('%1', '%2', 'old', '%3', %4, %5)";
    Row fee = task(WoolFinished, "5", "new");
    fee["duefee"] = "1.50";
    QTest::newRow("anti-abuse finished: cached, empty path, other user, fees")
        << WoolFinished
        << QStringList{wool.arg("1", "u1", "1", "1.5", "'/cache/1'"), wool.arg("2", "u1", "1", "1.5", "''"),
                       wool.arg("3", "u2", "0", "1.5", "NULL"),       wool.arg("4", "u1", "1", "1.5", "'/cache/4'"),
                       wool.arg("5", "u1", "0", "1.5", "NULL"),       wool.arg("6", "u1", "0", "1.5", "NULL"),
                       wool.arg("7", "u2", "1", "1.5", "'/cache/7'")}
               + uploads
        << QList<Row>{task(WoolFinished, "1", "new"), task(WoolFinished, "2", "new"), task(WoolFinished, "3", "new"),
                      fee,  task(WoolFinished, "7", "new"), task(WoolFinished, "8", "new"),
                      task(WoolFinished, "8", "last")};

    // Number-check batches: keyed by client and batch; counts of running batches as numbers.
    const QString running = "insert into user.BZJC_CHECK_DEALING(BATCH_ID, CLIENT_ID, USER_CODE, DETAIL, NUM_COUNT) "
                            "values ('%1', '%2', '%3', 'old', 10)";
    Row counts = task(BzjcRunning, "2");
    counts["numcount"] = "abc";
    counts["dlcount"] = "";
    QTest::newRow("number check running: other users and clients, counts, uploads")
        << BzjcRunning
        << QStringList{running.arg("1", "c1", "u2"), running.arg("2", "c1", "u1"), running.arg("3", "c1", "u1"),
                       running.arg("1", "c2", "u1"), running.arg("9", "c2", "u1")}
               + uploads
        << QList<Row>{task(BzjcRunning, "1"), counts, task(BzjcRunning, "4"), task(BzjcRunning, "4", "again")};

    const QString batch = "insert into user.BZJC_CHECK_FINISHED(BATCH_ID, CLIENT_ID, USER_CODE, DETAIL, ISDELIVER, "
                          "NUM_COUNT, CACHE_LOCAL_PATH) values ('%1', '%2', '%3', 'old', '1', 10, %4)";
    Row text = task(BzjcFinished, "5", "new");
    text["numcount"] = "abc";
    QTest::newRow("number check finished: cached, empty path, other clients and users")
        << BzjcFinished
        << QStringList{batch.arg("1", "c1", "u1", "'/cache/1'"), batch.arg("2", "c1", "u1", "''"),
                       batch.arg("3", "c1", "u2", "NULL"),       batch.arg("1", "c2", "u1", "NULL"),
                       batch.arg("4", "c1", "u1", "'/cache/4'"), batch.arg("5", "c1", "u1", "NULL"),
                       batch.arg("6", "c2", "u1", "NULL"),       batch.arg("7", "c1", "u2", "'/cache/7'")}
               + uploads
        << QList<Row>{task(BzjcFinished, "1", "new"), task(BzjcFinished, "2", "new"), task(BzjcFinished, "3", "new"),
                      text, task(BzjcFinished, "7", "new"), task(BzjcFinished, "8", "first"),
                      task(BzjcFinished, "8", "last")};

    // Quick-check records: running records are taken anew, others updated in place.
    const QString record = "insert into user.SHXZ_SHKJ(LTF_ID, USER_CODE, DETAIL, DEAL_STATUS, ISDEL, "
                           "CACHE_LOCAL_PATH) values ('%1', '%2', 'old', '%3', %4, %5)";
    Row backToRunning = task(Quick, "6", "new");
    backToRunning["dealstatus"] = "1";
    Row stillRunning = task(Quick, "1", "new");
    stillRunning["dealstatus"] = "0";
    QTest::newRow("quick check: hidden, running, cached, other users, uploads")
        << Quick
        << QStringList{record.arg("1", "u1", "1", "'Y'", "'/cache/1'"), record.arg("2", "u1", "0", "NULL", "NULL"),
                       record.arg("3", "u2", "1", "NULL", "NULL"),       record.arg("4", "u1", "3", "'Y'", "'/cache/4'"),
                       record.arg("5", "u1", "3", "NULL", "'/cache/5'"), record.arg("6", "u1", "2", "NULL", "''"),
                       record.arg("7", "u2", "2", "NULL", "NULL"),       record.arg("8", "u2", "3", "'N'", "'/c/8'")}
               + uploads
        << QList<Row>{stillRunning, task(Quick, "4", "new"), task(Quick, "5", "new"), backToRunning,
                      task(Quick, "7", "new"), task(Quick, "9", "first"), task(Quick, "9", "last")};

    const QString older = "insert into user.SHKJ_CHECK(LTF_ID, USER_CODE, DETAIL, DEAL_STATUS, CACHE_LOCAL_PATH) "
                          "values ('%1', '%2', 'old', '%3', %4)";
    QTest::newRow("older quick check: cached, running, other users, uploads of every module")
        << QuickOlder
        << QStringList{older.arg("1", "u1", "1", "'/cache/1'"), older.arg("2", "u1", "0", "NULL"),
                       older.arg("3", "u2", "1", "NULL"),       older.arg("4", "u1", "3", "'/cache/4'"),
                       older.arg("5", "u1", "2", "''"),         older.arg("6", "u2", "2", "NULL"),
                       older.arg("7", "u2", "3", "'/cache/7'")}
               + uploads
        << QList<Row>{task(QuickOlder, "1", "new"), task(QuickOlder, "4", "new"), task(QuickOlder, "5", "new"),
                      task(QuickOlder, "6", "new"), task(QuickOlder, "7", "new"), task(QuickOlder, "9", "first"),
                      task(QuickOlder, "9", "last")};
}

// A pass leaves every row as the one transaction that deleted and inserted every stored task
// left it: downloaded tasks with their path and mark, hidden records hidden unless running,
// counts as numbers where they were, the listed tasks' upload rows gone, other clients' and
// users' rows where they were.
void tst_TaskListMerge::aPassStoresWhatTheWholeListMergeStored()
{
    QFETCH(Merge, merge);
    QFETCH(QStringList, setup);
    QFETCH(QList<Row>, list);

    const auto arrange = [&] {
        clear();
        for (const QString &sql : setup)
            QVERIFY2(exec(sql, {}), qPrintable(sql));
    };
    // Twice: a second pass meets the first's rows (a record running again is taken anew).
    arrange();
    referencePass(merge, list);
    const QStringList expected = stored(merge);
    referencePass(merge, list);
    const QStringList expectedAgain = stored(merge);
    arrange();
    pass(merge, list);
    QCOMPARE(stored(merge), expected);
    pass(merge, list);
    QCOMPARE(stored(merge), expectedAgain);
}

void tst_TaskListMerge::theWindowsWritesBetweenThePartsOfAPassStay_data()
{
    QTest::addColumn<Merge>("merge");
    QTest::newRow("anti-abuse") << WoolFinished;
    QTest::newRow("number check") << BzjcFinished;
    QTest::newRow("quick check") << Quick;
}

// The window stores a downloaded result's path between two parts of a sync's pass, for a task
// the pass has written and for one it has yet to write: both paths stay, and so does every
// change of the pass.
void tst_TaskListMerge::theWindowsWritesBetweenThePartsOfAPassStay()
{
    QFETCH(Merge, merge);
    const int count = 3 * DbOperation::WriteStepItems;
    const auto list = [&](const QString &mark) {
        QList<Row> rows;
        for (int i = 0; i < count; ++i)
            rows << task(merge, QString::number(1000 + i), mark);
        return rows;
    };
    const auto download = [&](const QString &id) {
        const QString path = "/cache/" + id;
        if (merge == WoolFinished)
            QCOMPARE(KOVDataBase::updateWoolCachePath(id, path), 0);
        else if (merge == BzjcFinished)
            QCOMPARE(KOVDataBase::updateBzjcCachePath(Client, id, path), 0);
        else
            QCOMPARE(ShkjDB::updateShkjCachePath(id, path), 0);
    };
    const auto cachePath = [&](const QString &id) {
        return merge == WoolFinished   ? KOVDataBase::getWoolCachePath(id)
               : merge == BzjcFinished ? KOVDataBase::getBzjcCachePath(Client, id)
                                       : ShkjDB::getShkjCachePath(id);
    };
    const QString written = "1000";
    const QString ahead = QString::number(1000 + count - 1);
    pass(merge, list("a"));

    int parts = 0;
    DbOperation::setBetweenParts([&] {
        if (++parts == 1) {
            download(written);
            download(ahead);
        }
    });
    // As when the window waited at every step.
    DbOperation::setStepPerWritePart(true);
    pass(merge, list("b"));
    DbOperation::setStepPerWritePart(false);
    DbOperation::setBetweenParts({});

    QVERIFY(parts >= 2);
    QCOMPARE(cachePath(written), "/cache/" + written);
    QCOMPARE(cachePath(ahead), "/cache/" + ahead);
    const QString markColumn = merge == WoolFinished ? "MEMO" : "DETAIL";
    const QString keyColumn = merge == WoolFinished ? "TASKID" : merge == BzjcFinished ? "BATCH_ID" : "LTF_ID";
    const QString table = QString::fromLatin1(kTables[merge]);
    // A downloaded task keeps its row as it was when its result came (the design's merge leaves
    // it so); a quick-check record is updated in place with its path kept.
    const int keptAsDownloaded = merge == Quick ? 0 : 1;
    QCOMPARE(SqlTest::value("select count(*) from " + table + " where " + markColumn + " = 'b'").toInt(),
             count - keptAsDownloaded);
    QCOMPARE(SqlTest::value("select " + markColumn + " from " + table + " where " + keyColumn + " = ?", {written})
                 .toString(),
             QStringLiteral("b"));
}

// A list read in the background that starts while a pass reads what is stored (a finished tab's
// refresh as the sync's pass begins) waits until the pass has stored its list: it reads every
// record as the pass left it, none of them before.
void tst_TaskListMerge::aListReadInTheBackgroundWaitsForThePassThatStoresIt()
{
    QList<Row> before, after;
    for (int i = 0; i < 3 * 1024; ++i) {
        before << task(Quick, QString::number(5000 + i), "a");
        after << task(Quick, QString::number(5000 + i), "b");
    }
    QVERIFY(pass(Quick, before));
    std::unique_ptr<QThread> reader;
    std::atomic<pid_t> readerId{0};
    QStringList details;
    bool seenWaiting = false;
    DbOperation::setBetweenParts([&] {
        // The pass's first part of its read of the stored keys.
        if (reader)
            return;
        reader.reset(QThread::create([&] {
            // Set once the thread has started: the wait seen next is the read's.
            readerId = pid_t(::syscall(SYS_gettid));
            details = ShkjDB::getShkjCheckInfos(User).values(QStringLiteral("detail"));
        }));
        reader->start();
        // Until it waits, or has read the list whole meanwhile.
        seenWaiting = TestBound::waitUntil(
            [&] { return reader->isFinished() || (readerId.load() && WriteInProgress::waitsAtLock(readerId)); });
    });
    const bool passed = pass(Quick, after);
    DbOperation::setBetweenParts({});
    QVERIFY(reader);
    KOV_WAIT_THREAD(*reader);
    QVERIFY(seenWaiting);
    QVERIFY(passed);
    QCOMPARE(details.size(), after.size());
    QCOMPARE(details.count(QStringLiteral("b")), after.size());
}

void tst_TaskListMerge::aPruneToNoListDeletesOnlyTheUsersRows_data()
{
    QTest::addColumn<Merge>("merge");
    QTest::newRow("anti-abuse") << WoolFinished;
    QTest::newRow("number check") << BzjcFinished;
}

// A prune to an empty list deletes the table a stretch of rows at a time, the first part the
// first stretch alone: the user's rows go, stored among another user's, and the other user's
// stay, those stored between its parts too.
void tst_TaskListMerge::aPruneToNoListDeletesOnlyTheUsersRows()
{
    QFETCH(Merge, merge);
    const QString other = QStringLiteral("other");
    const auto store = [&](const QString &user, int first, int count) {
        QList<Row> rows;
        for (int i = first; i < first + count; ++i)
            rows << task(merge, QString::number(i), "a");
        const QMultiMap<QString, QString> map = SqlTest::rowMap(rows);
        if (merge == WoolFinished)
            QCOMPARE(KOVDataBase::updateWoolCheckFinishInfos(map, user), 0);
        else
            QCOMPARE(KOVDataBase::updateBzjcCheckFinishInfos(map, user, Client), 0);
    };
    const int chunk = DbOperation::WriteStepItems + 7;
    for (int i = 0; i < 3; ++i) {
        store(User, 1000 + i * chunk, chunk);
        store(other, 5000 + i * chunk, chunk);
    }
    const QString table = QString::fromLatin1(kTables[merge]);
    const QString owner = merge == WoolFinished ? "USERCODE" : "USER_CODE";
    const auto left = [&](const QString &user) {
        return SqlTest::value("select count(*) from " + table + " where " + owner + " = ?", {user}).toInt();
    };
    int parts = 0;
    int leftAfterFirstPart = -1;
    DbOperation::setBetweenParts([&] {
        if (++parts == 1) {
            leftAfterFirstPart = left(User);
            store(other, 9000, 2);
        }
    });
    DbOperation::setStepPerWritePart(true);
    const int pruned = merge == WoolFinished ? KOVDataBase::deleteWoolFinishExceptSrvIDs(User, {})
                                             : KOVDataBase::deleteBzjcFinishExceptSrvIDs(Client, User, {});
    DbOperation::setStepPerWritePart(false);
    DbOperation::setBetweenParts({});

    QCOMPARE(pruned, 0);
    QVERIFY(parts >= 3);
    // The table's first rows, the user's first chunk, were the first stretch.
    QCOMPARE(leftAfterFirstPart, 3 * chunk - DbOperation::WriteStepItems);
    QCOMPARE(left(User), 0);
    QCOMPARE(left(other), 3 * chunk + 2);
}

void tst_TaskListMerge::aThreadWaitingForTheDatabaseHasItAfterOneStepOfAWrite_data()
{
    QTest::addColumn<Waiter>("waiter");
    QTest::addColumn<int>("servedAfter"); // the write's steps done when the waiting thread had it
    QTest::addColumn<int>("parts");
    QTest::newRow("the window's thread") << Waiter::Window << 1 << 2;
    QTest::newRow("a thread the window waits for") << Waiter::WaitedFor << 1 << 2;
    QTest::newRow("a thread marked while it waits") << Waiter::MarkedWhileWaiting << 2 << 2;
    QTest::newRow("a thread in the background") << Waiter::Background << 40 << 1;
}

// A write goes on in one part while the window does not wait for the database. The window's
// thread, or a thread it waits for, that starts waiting has the database after the step under
// way, and the write then goes on in one part again; a thread in the background that waits has
// it once the part has ended, so that the two never take turns step by step.
void tst_TaskListMerge::aThreadWaitingForTheDatabaseHasItAfterOneStepOfAWrite()
{
    QFETCH(Waiter, waiter);
    QFETCH(int, servedAfter);
    QFETCH(int, parts);
    constexpr int Steps = 40;
    std::atomic<int> steps{0};
    std::atomic<int> served{-1};
    std::atomic<bool> seenWaiting{false};
    std::unique_ptr<QThread> other;
    int partsDone = 0;
    bool stored = false;
    const auto write = [&] {
        stored = DbOperation::writeInParts(
            QStringLiteral("main.tmp_number"), Steps * DbOperation::WriteStepItems,
            [&](DbOperation &op, int, int) {
                op.exec(QStringLiteral("select 1"));
                const int step = ++steps;
                if (waiter == Waiter::MarkedWhileWaiting && step == 2)
                    KOVDataBase::setWaitedFor(other.get(), true);
                if (step > 1)
                    return;
                if (waiter == Waiter::Window) {
                    seenWaiting = TestBound::waitUntil([] { return DbLock::instance().windowWaiting(); });
                    return;
                }
                other.reset(QThread::create([&] {
                    std::optional<DbLock::WaitedFor> mark;
                    if (waiter == Waiter::WaitedFor)
                        mark.emplace();
                    DbOperation read;
                    served = steps.load();
                }));
                other->start();
                seenWaiting = TestBound::waitUntil([] { return DbLock::instance().waiting() > 0; });
            },
            [&](bool) { ++partsDone; });
    };
    if (waiter == Waiter::Window) {
        // The write on a thread of its own; this thread asks for the database during its first step.
        other.reset(QThread::create(write));
        other->start();
        QVERIFY(TestBound::waitUntil([&] { return steps.load() > 0; }));
        {
            DbOperation read;
            served = steps.load();
        }
        QVERIFY(TestBound::waitForThread(*other, QStringLiteral("the write")));
    } else {
        write();
        QVERIFY(other);
        QVERIFY(TestBound::waitForThread(*other, QStringLiteral("the waiting thread")));
        if (waiter == Waiter::MarkedWhileWaiting)
            KOVDataBase::setWaitedFor(other.get(), false);
    }
    QVERIFY(seenWaiting);
    QVERIFY(stored);
    QCOMPARE(steps.load(), Steps);
    QCOMPARE(served.load(), servedAfter);
    QCOMPARE(partsDone, parts);
    QVERIFY(!DbLock::instance().windowWaiting());
}

void tst_TaskListMerge::aPartWhoseCommitFailsFailsThePass_data()
{
    QTest::addColumn<Merge>("merge");
    QTest::addColumn<QString>("debugName");
    QTest::newRow("anti-abuse running") << WoolRunning << "KOVDataBase::updateWoolCheckDealInfos()";
    QTest::newRow("anti-abuse finished") << WoolFinished << "KOVDataBase::updateWoolCheckFinishInfos()";
    QTest::newRow("number check finished") << BzjcFinished << "";
    QTest::newRow("quick check") << Quick << "";
}

// Another program reads the file during the second part of a pass: that part's commit fails
// each time it is tried, and the pass ends there, the first part stored. The pass reports it,
// logs that part's rows once, none as stored, and the next pass stores the list whole.
void tst_TaskListMerge::aPartWhoseCommitFailsFailsThePass()
{
    QFETCH(Merge, merge);
    QFETCH(QString, debugName);
    const QList<Row> list = threeStepsOfTasks(merge);
    std::optional<HeldDatabase> held;
    int parts = 0;
    QStringList lines;
    const bool passed = passStepByStep(merge, list, [&] {
        ++parts;
        if (held)
            held.reset();
        else if (parts == 1)
            held.emplace(m_fixture->userDir() + QStringLiteral("/user.db"));
    }, lines);
    held.reset();

    QVERIFY(!passed);
    const int storedRows = SqlTest::value("select count(*) from " + QString::fromLatin1(kTables[merge])).toInt();
    QCOMPARE(storedRows, DbOperation::WriteStepItems);
    if (!debugName.isEmpty()) {
        QCOMPARE(DebugCapture::countSystemLines(lines, debugName + " success "), storedRows);
        QCOMPARE(DebugCapture::countSystemLines(lines, debugName + " return false "), DbOperation::WriteStepItems);
    }
    nextPassCompletes(merge, list);
}

void tst_TaskListMerge::aPassAskedToStopEndsAtItsNextPart_data()
{
    QTest::addColumn<Merge>("merge");
    QTest::newRow("anti-abuse running") << WoolRunning;
    QTest::newRow("anti-abuse finished") << WoolFinished;
    QTest::newRow("number check finished") << BzjcFinished;
    QTest::newRow("quick check") << Quick;
}

// A pass whose thread is asked to stop after its first part (a sign-off, the window's close)
// writes no other part: it reports that it did not store everything, its first part's rows
// stay whole, and the next pass stores the list whole.
void tst_TaskListMerge::aPassAskedToStopEndsAtItsNextPart()
{
    QFETCH(Merge, merge);
    const QList<Row> list = threeStepsOfTasks(merge);
    bool passed = true;
    QStringList lines;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        passed = passStepByStep(merge, list, [] { QThread::currentThread()->requestInterruption(); }, lines);
    }));
    worker->start();
    KOV_WAIT_THREAD(*worker);

    QVERIFY(!passed);
    QCOMPARE(SqlTest::value("select count(*) from " + QString::fromLatin1(kTables[merge])).toInt(),
             DbOperation::WriteStepItems);
    const QStringList partly = stored(merge);
    clear();
    referencePass(merge, list.mid(0, DbOperation::WriteStepItems));
    QCOMPARE(partly, stored(merge));
    clear();
    nextPassCompletes(merge, list);
}

void tst_TaskListMerge::aRowThatFailsStopsNoOtherRowOfItsPart_data()
{
    aPartWhoseCommitFailsFailsThePass_data();
}

// One task's insert is refused in the middle part of a pass: the rows before and after it in
// that part and in the other parts are stored and logged as stored, that task alone is logged
// as not stored, the pass reports the failure, and the next pass stores the list whole.
void tst_TaskListMerge::aRowThatFailsStopsNoOtherRowOfItsPart()
{
    QFETCH(Merge, merge);
    QFETCH(QString, debugName);
    const QList<Row> list = threeStepsOfTasks(merge);
    const QString refused = QString::number(2000 + DbOperation::WriteStepItems + DbOperation::WriteStepItems / 2);
    const QString keyColumn = merge == WoolFinished || merge == WoolRunning ? QStringLiteral("TASKID")
                              : merge == Quick                              ? QStringLiteral("LTF_ID")
                                                                            : QStringLiteral("BATCH_ID");
    QVERIFY(exec(QStringLiteral("create temp trigger refuse_one before insert on %1 when new.%2 = '%3' "
                                "begin select raise(abort, 'refused'); end")
                     .arg(QLatin1String(kTables[merge]), keyColumn, refused),
                 {}));
    int parts = 0;
    QStringList lines;
    const bool passed = passStepByStep(merge, list, [&] { ++parts; }, lines);
    QVERIFY(exec("drop trigger temp.refuse_one", {}));

    QVERIFY(!passed);
    QVERIFY(parts >= 2);
    const QString table = QString::fromLatin1(kTables[merge]);
    QCOMPARE(SqlTest::value("select count(*) from " + table).toInt(), list.size() - 1);
    QCOMPARE(SqlTest::value("select count(*) from " + table + " where " + keyColumn + " = ?", {refused}).toInt(), 0);
    if (!debugName.isEmpty()) {
        QCOMPARE(DebugCapture::countSystemLines(lines, debugName + " success "), list.size() - 1);
        QCOMPARE(DebugCapture::countSystemLines(lines, debugName + " return false "), 1);
    }
    nextPassCompletes(merge, list);
}

void tst_TaskListMerge::aCachedPathNoRowTookIsReportedAsFailed_data()
{
    QTest::addColumn<Merge>("merge");
    QTest::addColumn<bool>("held");
    QTest::newRow("anti-abuse, task removed") << WoolFinished << false;
    QTest::newRow("anti-abuse, database held") << WoolFinished << true;
    QTest::newRow("number check, task removed") << BzjcFinished << false;
    QTest::newRow("number check, database held") << BzjcFinished << true;
    QTest::newRow("quick check, record removed") << Quick << false;
    QTest::newRow("quick check, database held") << Quick << true;
    QTest::newRow("older quick check, record removed") << QuickOlder << false;
}

// A downloaded result's path for a task the sync removed, or while another program reads the
// file, is stored nowhere and reported so; the path of a stored task is reported stored.
void tst_TaskListMerge::aCachedPathNoRowTookIsReportedAsFailed()
{
    QFETCH(Merge, merge);
    QFETCH(bool, held);
    const QString id = QStringLiteral("3000");
    const auto download = [&](const QString &path) {
        switch (merge) {
        case WoolFinished:
            return KOVDataBase::updateWoolCachePath(id, path);
        case BzjcFinished:
            return KOVDataBase::updateBzjcCachePath(Client, id, path);
        case Quick:
            return ShkjDB::updateShkjCachePath(id, path);
        default:
            return KOVDataBase::updateShkjCachePath(id, path);
        }
    };
    const auto cachePath = [&] {
        return merge == WoolFinished   ? KOVDataBase::getWoolCachePath(id)
               : merge == BzjcFinished ? KOVDataBase::getBzjcCachePath(Client, id)
               : merge == Quick        ? ShkjDB::getShkjCachePath(id)
                                       : KOVDataBase::getShkjCachePath(id);
    };
    Row row = task(merge, id);
    // A quick-check record that the sync removes is a running one.
    if (!finished(merge))
        row.insert("dealstatus", "1");
    QVERIFY(pass(merge, {row}));
    if (held) {
        HeldDatabase holder(m_fixture->userDir() + QStringLiteral("/user.db"));
        QVERIFY(holder.isHeld());
        QCOMPARE(download(QStringLiteral("/cache/held")), -1);
    } else {
        QVERIFY(pass(merge, {}));
        QCOMPARE(SqlTest::value("select count(*) from " + QString::fromLatin1(kTables[merge])).toInt(), 0);
        QCOMPARE(download(QStringLiteral("/cache/removed")), -1);
    }
    QVERIFY(cachePath().isEmpty());
    if (held) {
        QCOMPARE(download(QStringLiteral("/cache/kept")), 0);
        QCOMPARE(cachePath(), QStringLiteral("/cache/kept"));
    }
}

QTEST_GUILESS_MAIN(tst_TaskListMerge)
#include "tst_TaskListMerge.moc"
