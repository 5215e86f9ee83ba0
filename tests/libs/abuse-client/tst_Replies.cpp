/*
 * Tests the anti-abuse client's reply classes (namespace wool), each built from the service's JSON
 * text and read through getRtnCode, getRtnMemo, getRsCount, getRs and typed getters. The list
 * readers turn the "rs" list into a QMultiMap from member name to text, one value per kept row, so
 * each key's values come back newest first. rowsAligned checks that every row has every key. Each
 * data-driven slot reads the rows its _data twin adds, fetching them by column name. The row-map
 * limit and heavy-list tests use shared helpers, an environment cap and a child process to bound
 * time and memory.
 */
#include <abuse-client/RespDlFhymResultFile.h>
#include <abuse-client/RespGetChargeInfo.h>
#include <abuse-client/RespGetCostInfo.h>
#include <abuse-client/RespGetFhymHt.h>
#include <abuse-client/RespGetFhymTask.h>
#include <abuse-client/RespGetSysParam.h>
#include <abuse-client/RespGetUserBlance.h>
#include <abuse-client/RespPackMerge.h>
#include <abuse-client/RespPackTran.h>
#include <abuse-client/RespSubmitFhymFile.h>
#include <abuse-client/RespUserServiceVerify.h>
#include <numchk-client/RespGetCostInfo.h>

#include <ChildRow.h>
#include <HeavyLists.h>
#include <HostileBodies.h>
#include <ReplyTestHelpers.h>
#include <ScopedEnvironment.h>

#include <QtTest>

#include <functional>

using Rows = QMultiMap<QString, QString>;
using RowsOf = std::function<Rows(const QString &)>;
// Lets a RowsOf reader be stored in a QTest data column and fetched from it.
Q_DECLARE_METATYPE(RowsOf)

namespace {

using ReplyTest::checkCodeAndMemo;
// The memo expected from every reply whose text gives no usable rtnMemo.
const QString Invalid = ReplyTest::InvalidMemo;

// Wraps a reply class as a function from reply text to its row map, so readers of different
// classes fit one table, as in rowIds.
template<typename Reply>
RowsOf rowsOf()
{
    return [](const QString &text) { return Reply(text).getRs(); };
}

// Every key holds as many values as the map has rows.
bool rowsAligned(const Rows &rows, int keyCount, int rowCount)
{
    // With rowCount 0 the map must be empty. Otherwise keyCount 14 and rowCount 1 require 14
    // distinct keys holding one value each, so a row that lacks a key, or a key with an extra
    // value, fails.
    const QStringList keys = rows.uniqueKeys();
    if (keys.size() != (rowCount ? keyCount : 0))
        return false;
    for (const QString &key : keys) {
        if (rows.values(key).size() != rowCount)
            return false;
    }
    return true;
}

} // namespace

class tst_Replies : public QObject
{
    Q_OBJECT

private slots:
    void conventions_data();
    void conventions();
    void chargeExample();
    void rowIds_data();
    void rowIds();
    void rowsNewestFirstFromArrayOrObject();
    void taskListKeysAndSettleFee();
    void costRenamesAndCounts();
    void rowListElsewhereGivesNoRows();
    void longListIsReadInOnePass();
    void listsAtTheRowMapLimit_data();
    void listsAtTheRowMapLimit();
    void heavyUsersFinishedTasksAreReadWhole();
    void systemParameters();
    void textAndIntegerFields();
    void sameNamedCostRepliesOfTwoClients();
};

void tst_Replies::conventions_data()
{
    ReplyTest::addConventionRows();
    // Text that is no JSON object, or that only parses as a script, reads as code -10002 with the
    // invalid memo.
    QTest::newRow("ABORT after a blank") << " ABORT" << -10002 << Invalid;
    QTest::newRow("unclosed object") << "{" << -10002 << Invalid;
    QTest::newRow("array") << "[1]" << -10002 << Invalid;
    QTest::newRow("endless script") << "(function(){for(;;);})()" << -10002 << Invalid;
    // A code without a memo keeps the invalid memo. A code given as text or with a fraction reads
    // as its integer part (1.9 gives 1), and null reads as 0.
    QTest::newRow("code only") << R"({"rtnCode":1})" << 1 << Invalid;
    QTest::newRow("code and memo") << R"({"rtnCode":-3,"rtnMemo":"余额不足"})" << -3 << "余额不足";
    QTest::newRow("code as text") << R"({"rtnCode":"1"})" << 1 << Invalid;
    QTest::newRow("code 1.9") << R"({"rtnCode":1.9})" << 1 << Invalid;
    QTest::newRow("code null") << R"({"rtnCode":null})" << 0 << Invalid;
}

void tst_Replies::conventions()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, memo);

    using namespace wool;
    // Every reply class must read the same code and memo from the same text, whatever else it
    // parses.
    checkCodeAndMemo<RespUserServiceVerify>(text, code, memo);
    checkCodeAndMemo<RespPackTran>(text, code, memo);
    checkCodeAndMemo<RespPackMerge>(text, code, memo);
    checkCodeAndMemo<RespSubmitFhymFile>(text, code, memo);
    checkCodeAndMemo<RespGetFhymTask>(text, code, memo);
    checkCodeAndMemo<RespGetFhymHt>(text, code, memo);
    checkCodeAndMemo<RespDlFhymResultFile>(text, code, memo);
    checkCodeAndMemo<RespGetUserBlance>(text, code, memo);
    checkCodeAndMemo<RespGetCostInfo>(text, code, memo);
    checkCodeAndMemo<RespGetChargeInfo>(text, code, memo);
    checkCodeAndMemo<RespGetSysParam>(text, code, memo);
}

void tst_Replies::chargeExample()
{
    const wool::RespGetChargeInfo charge(
        R"({"rtnCode":1,"rsCount":2,"rs":[{"chargeid":5,"chargemoney":100},{"chargeid":0}]})");
    // rsCount is read as the reply states it, 2, though the element with chargeid 0 is dropped and
    // one row remains. Each of the 14 keys is present, and it is empty where the element lacks the
    // member.
    QCOMPARE(charge.getRtnCode(), 1);
    QCOMPARE(charge.getRtnMemo(), Invalid);
    QCOMPARE(charge.getRsCount(), 2);
    const Rows rows = charge.getRs();
    QVERIFY(rowsAligned(rows, 14, 1));
    const QStringList keys = {"serialnum", "chargeid", "usercode", "discountset", "premoney", "chargemoney",
                              "aftermoney", "pregiftmoney", "giftmoney", "aftergiftmoney", "chargetime",
                              "memo", "invoicememo", "faxmemo"};
    for (const QString &key : keys) {
        const QString expected = key == "chargeid" ? "5" : key == "chargemoney" ? "100" : "";
        QCOMPARE(rows.values(key), QStringList{expected});
    }
}

void tst_Replies::rowIds_data()
{
    QTest::addColumn<QString>("idText"); // the id member as it stands in the reply; "" for none
    QTest::addColumn<QString>("kept");   // the id's text in the row map; "-" for a dropped row

    // Only an id that reads as a positive number keeps its row; 0, negatives, null, non-numeric
    // text and the fraction 0.9 drop it.
    QTest::newRow("zero") << "0" << "-";
    QTest::newRow("negative") << "-3" << "-";
    QTest::newRow("missing") << "" << "-";
    QTest::newRow("null") << "null" << "-";
    QTest::newRow("no number") << R"("abc")" << "-";
    // The row names follow the number taken to 32 bits. 2147483648 is 2^31 and wraps negative, so
    // its row is dropped. 4294967301 is 2^32 + 5 and wraps to 5, so its row stays, with the id's
    // text as written.
    QTest::newRow("wraps negative") << "2147483648" << "-";
    QTest::newRow("numeric text") << R"("12")" << "12";
    QTest::newRow("wraps to 5") << "4294967301" << "4294967301";
    QTest::newRow("fraction") << "0.9" << "-";
}

void tst_Replies::rowIds()
{
    QFETCH(QString, idText);
    QFETCH(QString, kept);

    const struct
    {
        const char *id;
        RowsOf rows;
    } lists[] = {
        {"chargeid", rowsOf<wool::RespGetChargeInfo>()},
        {"taskid", rowsOf<wool::RespGetCostInfo>()},
        {"taskid", rowsOf<wool::RespGetFhymTask>()},
        {"taskid", rowsOf<wool::RespGetFhymHt>()},
    };
    for (const auto &list : lists) {
        const QString id = QString::fromLatin1(list.id);
        // An empty idText gives an element without the id member. Otherwise the id is spliced in
        // raw, so "null" and 0.9 arrive as JSON values and the quoted rows as strings.
        const QString element = idText.isEmpty() ? R"({"usercode":"u"})"
                                                 : QString(R"({"%1":%2,"usercode":"u"})").arg(id, idText);
        const Rows rows = list.rows(R"({"rtnCode":1,"rs":[)" + element + "]}");
        // A dropped row leaves no key at all, not even usercode.
        if (kept == "-") {
            QVERIFY2(rows.isEmpty(), list.id);
        } else {
            QCOMPARE(rows.values(id), QStringList{kept});
            QCOMPARE(rows.values("usercode"), QStringList{"u"});
        }
    }
}

// QMultiMap::values lists the last inserted value first. {"B","A"} therefore means rows are added
// in the order the elements stand, whether "rs" is an array or an object of records.
void tst_Replies::rowsNewestFirstFromArrayOrObject()
{
    const QString array = R"({"rtnCode":1,"rs":[{"taskid":1,"origfilename":"A"},{"taskid":2,"origfilename":"B"}]})";
    const QString object = R"({"rtnCode":1,"rs":{"x":{"taskid":1,"origfilename":"A"},"y":{"taskid":2,"origfilename":"B"}}})";
    for (const QString &text : {array, object}) {
        QCOMPARE(wool::RespGetFhymTask(text).getRs().values("origfilename"), QStringList({"B", "A"}));
        QCOMPARE(wool::RespGetFhymHt(text).getRs().values("taskid"), QStringList({"2", "1"}));
        QCOMPARE(wool::RespGetCostInfo(text).getRs().values("origfilename"), QStringList({"B", "A"}));
    }
    // Without rtnCode the charge reply reads code -10002, yet it still reads its rows.
    const QString charges = R"({"rs":[{"chargeid":"1","memo":"A"},{"chargeid":"2","memo":"B"}]})";
    const wool::RespGetChargeInfo charge(charges);
    QCOMPARE(charge.getRtnCode(), -10002);
    QCOMPARE(charge.getRs().values("memo"), QStringList({"B", "A"}));
}

void tst_Replies::taskListKeysAndSettleFee()
{
    const QString text = R"({"rtnCode":1,"rtnMemo":"ok","rsCount":9,"rs":[)"
                         R"({"taskid":7,"settlefee":null,"fee_count":10,"create_time":"c","finish_time":"f",)"
                         R"("zcsl":1,"isdeliver":"0","feecount":"no"},)"
                         R"({"taskid":8,"settlefee":2.5}]})";
    const QStringList running = {"serialnum", "taskid", "usercode", "pnumfiletype", "origfilename", "hmzs",
                                 "feecount", "createtime", "finishtime", "state", "statestr", "price",
                                 "duefee", "settlefee", "giftfee", "memo"};
    QStringList finished = running + QStringList{"zcsl", "ycsl", "wzsl", "isdeliver", "delivertime"};

    // The task reply reads fee_count into feecount, ignoring the element's own "feecount", and it
    // reads create_time and finish_time into createtime and finishtime. Because values list newest
    // first, the first element (taskid 7) comes last in each list.
    const wool::RespGetFhymTask task(text);
    QCOMPARE(task.getRsCount(), 9);
    QCOMPARE(task.getRtnMemo(), QString("ok"));
    const Rows taskRows = task.getRs();
    QVERIFY(rowsAligned(taskRows, 16, 2));
    QStringList sorted = running;
    sorted.sort();
    QCOMPARE(taskRows.uniqueKeys(), sorted);
    // The task reply turns a null settlefee into an empty text, while the finished-task reply
    // below keeps "null". zcsl and isdeliver are no keys of the task reply.
    QCOMPARE(taskRows.values("settlefee"), QStringList({"2.5", ""}));
    QCOMPARE(taskRows.values("feecount"), QStringList({"", "10"}));
    QCOMPARE(taskRows.values("createtime"), QStringList({"", "c"}));
    QCOMPARE(taskRows.values("finishtime"), QStringList({"", "f"}));

    // The finished-task reply reads the same text with five more keys, 21 in all.
    const Rows finishedRows = wool::RespGetFhymHt(text).getRs();
    QVERIFY(rowsAligned(finishedRows, 21, 2));
    finished.sort();
    QCOMPARE(finishedRows.uniqueKeys(), finished);
    QCOMPARE(finishedRows.values("settlefee"), QStringList({"2.5", "null"}));
    QCOMPARE(finishedRows.values("zcsl"), QStringList({"", "1"}));
    QCOMPARE(finishedRows.values("isdeliver"), QStringList({"", "0"}));
}

void tst_Replies::costRenamesAndCounts()
{
    const wool::RespGetCostInfo cost(R"({"rtnCode":1,"rtnMemo":"ok","rsCount":5,"sum_settlefee":"12.5","rs":[)"
                                     R"({"taskid":3,"fee_count":10,"feecount":"no","create_time":"c",)"
                                     R"("finish_time":"f","price":0.05,"settlefee":null}]})");
    // rsCount 5 stands as stated although there is a single row.
    QCOMPARE(cost.getRsCount(), 5);
    const Rows rows = cost.getRs();
    QVERIFY(rowsAligned(rows, 11, 1));
    QCOMPARE(rows.value("feecount"), QString("10"));
    QCOMPARE(rows.value("createtime"), QString("c"));
    QCOMPARE(rows.value("finishtime"), QString("f"));
    QCOMPARE(rows.value("price"), QString("0.05"));
    // Here null becomes "null", and the source name fee_count leaves no key of its own.
    QCOMPARE(rows.value("settlefee"), QString("null"));
    QVERIFY(!rows.contains("fee_count"));

    // An empty list gives no rows but keeps the stated rsCount.
    const wool::RespGetFhymTask empty(R"({"rtnCode":1,"rsCount":5,"rs":[]})");
    QVERIFY(empty.getRs().isEmpty());
    QCOMPARE(empty.getRsCount(), 5);
}

void tst_Replies::rowListElsewhereGivesNoRows()
{
    // None of these variants puts a list under the exact key "rs": it is absent, null, a number, a
    // string, or the key in another case. The code and memo are still read.
    for (const QString &rs : {"", R"(,"rs":null)", R"(,"rs":7)", R"(,"rs":"x")", R"(,"RS":[{"taskid":1}])"}) {
        const wool::RespGetFhymHt finished(R"({"rtnCode":2,"rtnMemo":"m")" + rs + "}");
        QCOMPARE(finished.getRtnCode(), 2);
        QCOMPARE(finished.getRtnMemo(), QString("m"));
        QVERIFY2(finished.getRs().isEmpty(), qPrintable(rs));
    }
    // Elements that are no objects have no id.
    QVERIFY(wool::RespGetCostInfo(R"({"rs":[5,"x",null,[1]]})").getRs().isEmpty());
    // Text that is no JSON object gives no rows either.
    QVERIFY(wool::RespGetChargeInfo("ABORT").getRs().isEmpty());
    QVERIFY(wool::RespGetFhymTask("").getRs().isEmpty());
}

// A list of a few megabytes within the row map's limit: a reader that searches each record's
// members for every key, or the reply's text again for each number, runs past the test's time
// limit.
void tst_Replies::longListIsReadInOnePass()
{
    // The records come from HostileBodies with their "a" member renamed taskid, so each record
    // carries the id that keeps its row.
    const int count = 90000;
    const QByteArray records =
        HostileBodies::text(HostileBodies::ManyRecords, count).replace("\"a\":", "\"taskid\":");
    const wool::RespGetCostInfo cost(QString::fromUtf8(R"({"rtnCode":1,"rs":)" + records + "}"));
    QCOMPARE(cost.getRtnCode(), 1);
    const Rows rows = cost.getRs();
    QVERIFY(rowsAligned(rows, 11, count));
    // value() returns the value inserted last, so "12" is the last record's taskid.
    QCOMPARE(rows.value("taskid"), QString("12"));
}

// Only the records with an id count: those without add nothing to the row map. The limit
// is that of records of the members the elements carry (with underscores).
void tst_Replies::listsAtTheRowMapLimit_data()
{
    // Each element carries both taskid and chargeid, so one list gives rows to the charge reader
    // and to the three task-list readers alike.
    const auto counted = [](int records) { return ReplyTest::listInRs(records, R"({"taskid":1,"chargeid":1})"); };
    const QStringList costMembers = {"serialnum", "taskid",      "usercode", "fee_count", "origfilename", "create_time",
                                     "finish_time", "price",     "duefee",   "settlefee", "giftfee"};
    const QStringList taskMembers = {"serialnum", "taskid",      "usercode",    "pnumfiletype", "origfilename", "hmzs",
                                     "fee_count", "create_time", "finish_time", "state",        "statestr",     "price",
                                     "duefee",    "settlefee",   "giftfee",     "memo"};
    ReplyTest::addRowMapLimitColumns();
    ReplyTest::addRowMapLimitRows<wool::RespGetCostInfo>("RespGetCostInfo", counted, costMembers);
    ReplyTest::addRowMapLimitRows<wool::RespGetChargeInfo>(
        "RespGetChargeInfo", counted,
        {"serialnum", "chargeid", "usercode", "discountset", "premoney", "chargemoney", "aftermoney", "pregiftmoney",
         "giftmoney", "aftergiftmoney", "chargetime", "memo", "invoicememo", "faxmemo"});
    ReplyTest::addRowMapLimitRows<wool::RespGetFhymTask>("RespGetFhymTask", counted, taskMembers);
    ReplyTest::addRowMapLimitRows<wool::RespGetFhymHt>("RespGetFhymHt", counted,
                                                       taskMembers + QStringList{"zcsl", "ycsl", "wzsl", "isdeliver",
                                                                                 "delivertime"});

    // The cap variable is set for the rest of this function, so fields and fit below are computed
    // with ReplyTest::limitRowsCap() in force.
    const ScopedEnvironment cap(SoapLimits::ReplyCapVariable, ReplyTest::limitRowsCap());
    // The values one kept record adds to the row map; this is 11 for the cost reader if each key
    // holds one value.
    const int fields = wool::RespGetCostInfo(counted(1)).getRs().size();
    // The largest count of records that fits the limit for these member names.
    const int fit = RecordRowMap::maxRecords(costMembers);
    QString withUncounted = counted(fit);
    // A thousand elements with taskid 0 go in front of the fit records. They are dropped, so the
    // expected size stays fit * fields; for example, fit 100 and 11 fields expect 1100 values.
    withUncounted.replace("\"rs\":[", "\"rs\":[" + QString("{\"taskid\":0},").repeated(1000));
    QTest::newRow("RespGetCostInfo, records at the limit and records without an id")
        << ReplyTest::listReader<wool::RespGetCostInfo>() << withUncounted << 1 << QString("成功") << fit * fields;
}

void tst_Replies::listsAtTheRowMapLimit()
{
    // The check lives in ReplyTest::checkRowMapLimitRow, which fetches the columns added by
    // addRowMapLimitColumns.
    ReplyTest::checkRowMapLimitRow();
}

// A heavy user's finished tasks, past the count at which the reader before this one refused
// them (a text of more than 410,000 values), are read whole: every task gives every key,
// within 20 bytes of memory a byte of the text.
void tst_Replies::heavyUsersFinishedTasksAreReadWhole()
{
    const int count = 18637;
    const QByteArray text = HeavyLists::reply(HeavyLists::AbuseFinished, count);
    // The rest runs in a child process whose budget is 64 plus 20 for each whole MiB of text, by
    // integer division: a 30 MiB text gives 64 + 600 = 664.
    KOV_RUN_ROW_IN_CHILD(64 + 20 * text.size() / (1024 * 1024));
    const wool::RespGetFhymHt finished(QString::fromUtf8(text));
    QCOMPARE(finished.getRtnCode(), 1);
    // rowsLack reports what is missing against the 21 keys, the count of rows, and the taskid
    // expected at the first and last positions. An empty report passes.
    const QString lack = ReplyTest::rowsLack(
        finished.getRs(),
        {"serialnum", "taskid", "usercode", "pnumfiletype", "origfilename", "hmzs", "zcsl", "ycsl", "wzsl", "feecount",
         "createtime", "finishtime", "state", "statestr", "price", "duefee", "settlefee", "giftfee", "memo",
         "isdeliver", "delivertime"},
        count, "taskid", {{0, "20278636"}, {count - 1, "20260000"}});
    QVERIFY2(lack.isEmpty(), qPrintable(lack));
}

void tst_Replies::systemParameters()
{
    // Only FhymPnumPrice is kept, its number read as text, and rsCount 3 stands as stated.
    const wool::RespGetSysParam price(R"({"rtnCode":1,"rsCount":3,"FhymPnumPrice":0.05})");
    QCOMPARE(price.getRs(), (QMap<QString, QString>{{"FhymPnumPrice", "0.05"}}));
    QCOMPARE(price.getRsCount(), 3);

    // Names match only in their exact case, so wrongly cased parameters give no entries.
    QVERIFY(wool::RespGetSysParam(R"({"rtnCode":1,"fhympnumprice":1,"FHYMPNUMMINSIZE":2})").getRs().isEmpty());

    // The reader accepts unquoted names and single-quoted text. A repeated name keeps its last
    // value (10, not 1000), null reads as "null", and heartBeatTime is no entry of this map.
    const wool::RespGetSysParam all("{rtnCode:1, FhymPnumMinSize:1000, FhymPnumMaxSize:'500000', "
                                    "FhymPnumPrice:null, heartBeatTime:30, FhymPnumMinSize:10}");
    const QMap<QString, QString> expected{
        {"FhymPnumMinSize", "10"}, {"FhymPnumMaxSize", "500000"}, {"FhymPnumPrice", "null"}};
    QCOMPARE(all.getRs(), expected);
    QVERIFY(wool::RespGetSysParam("ABORT").getRs().isEmpty());
}

void tst_Replies::textAndIntegerFields()
{
    const wool::RespSubmitFhymFile submitted(
        R"({"rtnCode":1,"rtnMemo":"ok","taskid":123,"inserttime":"2024-05-01 10:00:00","submitNum":"5000"})");
    // A numeric taskid reads as its text, and submitNum given as the text "5000" reads as the
    // integer 5000.
    QCOMPARE(submitted.getTaskID(), QString("123"));
    QCOMPARE(submitted.getSubmitTime(), QString("2024-05-01 10:00:00"));
    QCOMPARE(submitted.getSubmitNum(), 5000);

    // getRtnParaList gives an empty text here, although rtnParaList and paraList are both present.
    QCOMPARE(wool::RespUserServiceVerify(R"({"rtnCode":1,"rtnParaList":"x","paraList":"y"})").getRtnParaList(),
             QString());

    const wool::RespDlFhymResultFile file("{rtnCode:1, fileName:'r.zip', fileContent:'UEsD', fcEncodeType:'BASE64'}");
    QCOMPARE(file.getFileName(), QString("r.zip"));
    QCOMPARE(file.getFileContent(), QString("UEsD"));
    QCOMPARE(file.getFcEncodeType(), QString("BASE64"));

    const wool::RespGetUserBlance balance(
        R"({"rtnCode":1,"remainmoney":12.5,"giftmoney":"0.50","topaymoney":null,"validnum":100})");
    // Money fields are texts: numbers as written, text kept verbatim ("0.50"), and null as "null".
    QCOMPARE(balance.getBlance(), QString("12.5"));
    QCOMPARE(balance.getGiftMoney(), QString("0.50"));
    QCOMPARE(balance.getToPayMoney(), QString("null"));
    QCOMPARE(balance.getValidNum(), QString("100"));

    QCOMPARE(wool::RespPackMerge(R"({"rtnCode":1,"fileHash":"fh9"})").getFileHash(), QString("fh9"));
}

// Both clients export a class of this name; each must read the reply its own way.
void tst_Replies::sameNamedCostRepliesOfTwoClients()
{
    const QString text = R"({"rtnCode":1,"rtnMemo":"ok","rs":[{"taskid":4,"price":"0.05"}],)"
                         R"("r1":{"batchid":"B1","price":"0.08"}})";
    const numchk::RespGetCostInfo numberCheck(text);
    const wool::RespGetCostInfo antiAbuse(text);

    // Top-level records: "rs" and "r1" are both records of the number-check reply.
    QCOMPARE(numberCheck.getRs().values("price"), QStringList({"0.08", ""}));
    // As with price, r1's value comes first and the row of "rs" holds an empty one.
    QCOMPARE(numberCheck.getRs().values("batchid"), QStringList({"B1", ""}));
    // Rows of "rs" only.
    QCOMPARE(antiAbuse.getRs().values("price"), QStringList{"0.05"});
    QCOMPARE(antiAbuse.getRs().values("taskid"), QStringList{"4"});
    // r1's batchid must not become a key of this reader.
    QVERIFY(!antiAbuse.getRs().contains("batchid"));
}

// QTEST_GUILESS_MAIN runs every slot under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_Replies)
#include "tst_Replies.moc"
