/*
 * Checks the reply classes that read the number-check service's answer texts, written as JSON or
 * as script literals with bare keys and single quotes. Every class takes the text in its
 * constructor; rtnCode and rtnMemo follow one shared convention, scalar fields come back as the
 * text of their value, and list replies flatten each record member into a QMultiMap of key to
 * value that RowMapReader reads by row. Large lists run in a child process under a memory budget
 * derived from the reply's size.
 */
#include <database/RowMapReader.h>
#include <numchk-client/RespChangePass.h>
#include <numchk-client/RespChkBaseSegVersion.h>
#include <numchk-client/RespDlBaseSegInfo.h>
#include <numchk-client/RespDlDySegInfo.h>
#include <numchk-client/RespDlResultFile.h>
#include <numchk-client/RespGetChargeInfo.h>
#include <numchk-client/RespGetCostInfo.h>
#include <numchk-client/RespGetDealInfo.h>
#include <numchk-client/RespGetFinishedInfo.h>
#include <numchk-client/RespGetNumchkSysParam.h>
#include <numchk-client/RespGetSegDyInfo.h>
#include <numchk-client/RespGetUserBlance.h>
#include <numchk-client/RespGetUserInfo.h>
#include <numchk-client/RespHeartBeat.h>
#include <numchk-client/RespLogin.h>
#include <numchk-client/RespPackMerge.h>
#include <numchk-client/RespSubminPNum.h>

#include <ChildRow.h>
#include <HeavyLists.h>
#include <ReplyTestHelpers.h>

#include <QtTest>

#include <functional>

using namespace numchk;

using ReplyOf = std::function<QPair<int, QMultiMap<QString, QString>>(const QString &)>;
// Makes a reply text when a row runs, not when the table is made.
using TextOf = std::function<QByteArray()>;
// Registered so the reader and the text maker can sit in QTest data columns.
Q_DECLARE_METATYPE(ReplyOf)
Q_DECLARE_METATYPE(TextOf)

namespace {

using ReplyTest::checkCodeAndMemo;
// The memo expected whenever no readable rtnMemo is found.
const QString Invalid = ReplyTest::InvalidMemo;

// The twelve keys every fee record row carries, and the seventeen of a finished batch below;
// heavyUsersListsAreReadWhole checks each row for all of them.
const QStringList CostKeys = {"serialnum", "batchid",  "batchtype",   "detail", "usercode",  "submittime",
                              "finishtime", "numcount", "finishcount", "price",  "settlefee", "giftfee"};
const QStringList FinishedKeys = {"serialnum",  "batchid",    "batchtype", "detail",   "resulttj",    "usercode",
                                  "submittime", "finishtime", "settlefee", "giftfee",  "numcount",    "dlcount",
                                  "finishcount", "optstatus", "ispass",    "isdeliver", "delivertime"};

// The code and the row map of a list reply class made of a text.
template<typename Reply>
ReplyOf replyOf()
{
    // Parses text with Reply and returns its code with its row map, so lists of different reply
    // classes fit one column type.
    return [](const QString &text) {
        const Reply reply(text);
        return qMakePair(reply.getRtnCode(), reply.getRs());
    };
}

} // namespace

class tst_Replies : public QObject
{
    Q_OBJECT

private slots:
    void conventions_data();
    void conventions();
    void textFieldsTakeScriptTexts();
    void integerField();
    void loginUserRecord();
    void userInfoRecord();
    void listRowsNewestFirst();
    void listRecordRules();
    void nullSettleFee();
    void fixedOutcomesLeaveListsEmpty();
    void listsAtTheRowMapLimit_data();
    void listsAtTheRowMapLimit();
    void heavyUsersListsAreReadWhole_data();
    void heavyUsersListsAreReadWhole();
    void parameterReply();
    void segmentReplies();
};

void tst_Replies::conventions_data()
{
    // ReplyTest supplies the text, code and memo columns and its shared rows.
    ReplyTest::addConventionRows();
    // Besides the shared rows, these pin down the rules: text that is not one object holding a
    // top-level rtnCode gives -10002, and key names are case-sensitive; a code is cut toward zero
    // (1.9 gives 1, -2.5 gives -2), true reads as 1, null and non-numeric text as 0; a number memo
    // reads as its text; a script literal with bare keys and quoted strings is accepted.
    QTest::newRow("ABORT with blank") << "ABORT " << -10002 << Invalid;
    QTest::newRow("html page") << "<html><head><title>502 Bad Gateway</title></head></html>" << -10002 << Invalid;
    QTest::newRow("array") << R"([{"rtnCode":1}])" << -10002 << Invalid;
    QTest::newRow("bare number") << "1" << -10002 << Invalid;
    QTest::newRow("empty object") << "{}" << -10002 << Invalid;
    QTest::newRow("script") << R"({"rtnCode":1}; this.x = 1)" << -10002 << Invalid;
    QTest::newRow("code only") << R"({"rtnCode":1})" << 1 << Invalid;
    QTest::newRow("code and memo") << R"({"rtnCode":-3,"rtnMemo":"余额不足"})" << -3 << "余额不足";
    QTest::newRow("code as text") << R"({"rtnCode":"1"})" << 1 << Invalid;
    QTest::newRow("code 1.9") << R"({"rtnCode":1.9})" << 1 << Invalid;
    QTest::newRow("code -2.5") << R"({"rtnCode":-2.5})" << -2 << Invalid;
    QTest::newRow("code null") << R"({"rtnCode":null})" << 0 << Invalid;
    QTest::newRow("code true") << R"({"rtnCode":true})" << 1 << Invalid;
    QTest::newRow("code no number") << R"({"rtnCode":"ok"})" << 0 << Invalid;
    QTest::newRow("memo number") << R"({"rtnCode":0,"rtnMemo":100})" << 0 << "100";
    QTest::newRow("name case differs") << R"({"RtnCode":1,"rtnmemo":"x"})" << -10002 << Invalid;
    QTest::newRow("nested code not taken") << R"({"userInfo":{"rtnCode":1,"rtnMemo":"x"}})" << -10002 << Invalid;
    QTest::newRow("script literal") << "{rtnCode:'1', rtnMemo:'成功'}" << 1 << "成功";
}

// Each row is checked against eleven reply classes for code and memo, and against RespLogin and
// RespHeartBeat for the code alone.
void tst_Replies::conventions()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, memo);

    checkCodeAndMemo<RespGetUserBlance>(text, code, memo);
    checkCodeAndMemo<RespChangePass>(text, code, memo);
    checkCodeAndMemo<RespPackMerge>(text, code, memo);
    checkCodeAndMemo<RespSubminPNum>(text, code, memo);
    checkCodeAndMemo<RespGetUserInfo>(text, code, memo);
    checkCodeAndMemo<RespGetDealInfo>(text, code, memo);
    checkCodeAndMemo<RespGetNumchkSysParam>(text, code, memo);
    checkCodeAndMemo<RespChkBaseSegVersion>(text, code, memo);
    checkCodeAndMemo<RespDlBaseSegInfo>(text, code, memo);
    checkCodeAndMemo<RespDlDySegInfo>(text, code, memo);
    checkCodeAndMemo<RespGetSegDyInfo>(text, code, memo);
    QCOMPARE(RespLogin(text).getRtnCode(), code);
    QCOMPARE(RespHeartBeat(text).getRtnCode(), code);
}

// A scalar field returns the text of its value whatever its type: 12.5 gives "12.5", null gives
// "null", and only a missing key gives an empty string. Keys match case exactly, so the extra
// FileName member is ignored.
void tst_Replies::textFieldsTakeScriptTexts()
{
    RespGetUserBlance balance(R"({"rtnCode":1,"remainmoney":12.5,"giftmoney":"0.50","topaymoney":null,"validnum":100})");
    QCOMPARE(balance.getBlance(), QString("12.5"));
    QCOMPARE(balance.getGiftMoney(), QString("0.50"));
    QCOMPARE(balance.getToPayMoney(), QString("null"));
    QCOMPARE(balance.getValidNum(), QString("100"));

    QCOMPARE(RespGetUserBlance(R"({"rtnCode":1,"validnum":null})").getValidNum(), QString("null"));
    QVERIFY(RespGetUserBlance(R"({"rtnCode":1})").getValidNum().isEmpty());

    RespDlResultFile file("{rtnCode:1, fileName:'r.zip', fileContent:'UEsD', fcEncodeType:'BASE64', FileName:'x'}");
    QCOMPARE(file.getFileName(), QString("r.zip"));
    QCOMPARE(file.getFileContent(), QString("UEsD"));
    QCOMPARE(file.getFcEncodeType(), QString("BASE64"));

    RespPackMerge merge(R"({"rtnCode":1,"rtnMemo":"ok","fileHash":"abc"})");
    QCOMPARE(merge.getFileHash(), QString("abc"));

    RespHeartBeat beat(R"({"rtnCode":1,"rtnMemo":"x","refreshParam":true,"refreshStamp":20240101})");
    QCOMPARE(beat.getRefreshParam(), QString("true"));
    QCOMPARE(beat.getRefreshStamp(), QString("20240101"));
}

// getSubmitNum returns an int: the text "7" gives 7 and 12.9 is cut to 12; only the exact key
// batchid fills getBatchID.
void tst_Replies::integerField()
{
    RespSubminPNum submitted(R"({"rtnCode":1,"batchid":"B1","BatchID":"no","submittime":"t","submitNum":"7"})");
    QCOMPARE(submitted.getBatchID(), QString("B1"));
    QCOMPARE(submitted.getSubmitTime(), QString("t"));
    QCOMPARE(submitted.getSubmitNum(), 7);
    QCOMPARE(RespSubminPNum(R"({"rtnCode":1,"batchid":"B2","submitNum":12.9})").getSubmitNum(), 12);
    QVERIFY(RespSubminPNum(R"({"rtnCode":1,"BATCHID":"B3"})").getBatchID().isEmpty());
}

// The user's record is found as an object member under any name, and its numbers read back as
// text.
void tst_Replies::loginUserRecord()
{
    const QString user = R"({"userid":7,"usercode":"alice","username":"爱丽丝","remainmoney":10,"summoney":20,)"
                         R"("giftmoney":1,"sumgiftmoney":2,"topaymoney":0,"lastlogintime":"2024-01-01 08:00:00",)"
                         R"("lastloginip":"10.0.0.1"})";
    RespLogin login(R"({"rtnCode":1,"userHash":"H","anyName":)" + user + "}");
    QCOMPARE(login.getRtnCode(), 1);
    QCOMPARE(login.getUserHash(), QString("H"));
    QCOMPARE(login.getUserID(), QString("7"));
    QCOMPARE(login.getUserCode(), QString("alice"));
    QCOMPARE(login.getUserName(), QString("爱丽丝"));
    QCOMPARE(login.getUserRemainMoney(), QString("10"));
    QCOMPARE(login.getUserSumMoney(), QString("20"));
    QCOMPARE(login.getUserGiftMoney(), QString("1"));
    QCOMPARE(login.getUserSumGiftMoney(), QString("2"));
    QCOMPARE(login.getUserToPayMoney(), QString("0"));
    QCOMPARE(login.getUserLastLoginTime(), QString("2024-01-01 08:00:00"));
    QCOMPARE(login.getUserLastLoginIP(), QString("10.0.0.1"));

    // A text beside the record (the service's "rtnMemo") keeps the user's fields.
    RespLogin withMemo(R"({"rtnCode":1,"userHash":"H","user":)" + user + R"(,"rtnMemo":"登录成功"})");
    QCOMPARE(withMemo.getUserCode(), QString("alice"));
    QCOMPARE(withMemo.getUserLastLoginIP(), QString("10.0.0.1"));

    // The last object decides, and a key it lacks reads empty.
    RespLogin twoObjects(R"({"rtnCode":1,"a":)" + user + R"(,"b":{"usercode":"bob"}})");
    QCOMPARE(twoObjects.getUserCode(), QString("bob"));
    QVERIFY(twoObjects.getUserID().isEmpty());

    // A failed login has no record, so the user's fields read empty.
    RespLogin failed(R"({"rtnCode":-1,"rtnMemo":"密码错误"})");
    QCOMPARE(failed.getRtnCode(), -1);
    QVERIFY(failed.getUserCode().isEmpty());
}

// Gives the nineteen keys the values v0 to v18 and checks each getter against its key's index, so
// a getter reading the wrong key shows up as a mismatched number.
void tst_Replies::userInfoRecord()
{
    const QStringList keys = {"userid", "usercode", "username", "qq", "wangwang", "email", "phone", "paytype",
                              "remainmoney", "summoney", "regdate", "lastlogintime", "lastloginip",
                              "lastloginstatus", "memo", "giftmoney", "sumgiftmoney", "topaymoney", "validnum"};
    QStringList members;
    for (int i = 0; i < keys.size(); ++i)
        members << QString("\"%1\":\"v%2\"").arg(keys.at(i)).arg(i);
    RespGetUserInfo info(R"({"rtnCode":1,"rtnMemo":"ok","userInfo":{)" + members.join(',') + "}}");
    const QStringList values = {info.getUserID(), info.getUserCode(), info.getUserName(), info.getUserQQ(),
                                info.getUserWW(), info.getUserEmail(), info.getUserPhone(), info.getUserPayType(),
                                info.getUserRemainMoney(), info.getUserSumMoney(), info.getUserRegDate(),
                                info.getUserLastLoginTime(), info.getUserLastLoginIP(), info.getUserLoginStatus(),
                                info.getUserMemo(), info.getUserGiftMoney(), info.getUserSumGiftMoney(),
                                info.getUserToPayMoney(), info.getValidNum()};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(values.at(i), QString("v%1").arg(i));

    // Unlike the login reply, only the member named userInfo holds the record; another name or a
    // null record leaves the fields empty.
    QVERIFY(RespGetUserInfo(R"({"rtnCode":1,"user":{"usercode":"x"}})").getUserCode().isEmpty());
    QVERIFY(RespGetUserInfo(R"({"rtnCode":1,"userInfo":null})").getUserCode().isEmpty());
    QCOMPARE(RespGetUserInfo(R"({"rtnCode":1,"userInfo":{"validnum":100}})").getValidNum(), QString("100"));
}

// Two records of sixteen keys make 32 values; row 0 is the record given last in the text (B), and
// a key the record lacks, such as tftime, reads as an empty text.
void tst_Replies::listRowsNewestFirst()
{
    RespGetDealInfo deal(R"({"rtnCode":1,"rtnMemo":"ok","rsCount":2,)"
                         R"("r1":{"batchid":"A","numcount":100,"detail":"a"},)"
                         R"("r2":{"batchid":"B","numcount":200,"detail":"b"}})");
    QCOMPARE(deal.getRtnCode(), 1);
    const QMultiMap<QString, QString> rows = deal.getRs();
    QCOMPARE(rows.size(), 32);
    QCOMPARE(rows.uniqueKeys().size(), 16);
    QCOMPARE(rows.values("batchid"), QStringList({"B", "A"}));
    const RowMapReader reader(rows);
    QCOMPARE(reader.rowCount(), 2);
    QCOMPARE(reader.value("batchid", 0), QString("B"));
    QCOMPARE(reader.value("numcount", 0), QString("200"));
    QCOMPARE(reader.value("detail", 1), QString("a"));
    QCOMPARE(reader.value("tftime", 1), QString());
}

void tst_Replies::listRecordRules()
{
    // rsCount is read as stated, even when the text holds no records (4) or fewer (5 against 3).
    RespGetFinishedInfo none(R"({"rtnCode":1,"rtnMemo":"ok","rsCount":4})");
    QVERIFY(none.getRs().isEmpty());
    QCOMPARE(none.getRsCount(), 4);

    RespGetFinishedInfo stated(R"({"rtnCode":1,"rsCount":5,"a":{"batchid":"1"},"b":{"batchid":"2"},"c":{"batchid":"3"}})");
    QCOMPARE(stated.getRsCount(), 5);
    QCOMPARE(RowMapReader::rowCount(stated.getRs()), 3);

    // A record lacking a field, a field spelled in another case and a member holding no
    // object all keep the rows aligned with empty texts.
    RespGetFinishedInfo odd(R"({"rtnCode":1,"a":{"batchid":"1","detail":"d"},"b":{"batchId":"2"},"c":7,"d":[1]})");
    // The number and the array count as rows too, so four members give four rows; only member a
    // fills batchid and detail, and its values come last since rows run from the last member to
    // the first.
    const QMultiMap<QString, QString> rows = odd.getRs();
    QCOMPARE(RowMapReader::rowCount(rows), 4);
    for (const QString &key : rows.uniqueKeys())
        QCOMPARE(rows.values(key).size(), 4);
    QCOMPARE(rows.values("batchid"), QStringList({"", "", "", "1"}));
    QCOMPARE(rows.values("detail"), QStringList({"", "", "", "d"}));

    // Top-level sum_settlefee is not a record; the one record's numbers read as text and its row
    // carries all twelve fee keys.
    RespGetCostInfo cost(R"({"rtnCode":1,"sum_settlefee":"9.5","r":{"batchid":"C","price":12.5,"numcount":100}})");
    QCOMPARE(RowMapReader::rowCount(cost.getRs()), 1);
    QCOMPARE(cost.getRs().value("price"), QString("12.5"));
    QCOMPARE(cost.getRs().value("numcount"), QString("100"));
    QCOMPARE(cost.getRs().uniqueKeys().size(), 12);

    // With no record member at all, this text still yields one row, whose batchid is empty.
    RespGetDealInfo dealWithSum(R"({"rtnCode":1,"sum_settlefee":"9.5"})");
    QCOMPARE(RowMapReader::rowCount(dealWithSum.getRs()), 1);
    QCOMPARE(dealWithSum.getRs().value("batchid"), QString());

    // A charge record yields one row with thirteen keys, even though the record gives only five of
    // them.
    RespGetChargeInfo charge(R"({"rtnCode":1,"sum_chargemoney":50,"rsCount":1,)"
                             R"("r":{"chargeid":"K1","chargemoney":50,"giftmoney":"5","chargetime":"t","memo":"m"}})");
    const RowMapReader chargeRows(charge.getRs());
    QCOMPARE(chargeRows.rowCount(), 1);
    QCOMPARE(charge.getRs().uniqueKeys().size(), 13);
    QCOMPARE(chargeRows.value("chargeid", 0), QString("K1"));
    QCOMPARE(chargeRows.value("chargemoney", 0), QString("50"));
    QCOMPARE(chargeRows.value("memo", 0), QString("m"));

    // Without "rtnCode" the code stays "not valid", yet the records are read.
    RespGetDealInfo noCode(R"({"r":{"batchid":"X"}})");
    QCOMPARE(noCode.getRtnCode(), -10002);
    QCOMPARE(noCode.getRs().value("batchid"), QString("X"));
}

// A null settlefee reads as an empty text in the deal list only; its giftfee, and settlefee in the
// finished and fee lists, keep the text "null".
void tst_Replies::nullSettleFee()
{
    const QString text = R"({"rtnCode":1,"r":{"batchid":"A","settlefee":null,"giftfee":null}})";
    QCOMPARE(RespGetDealInfo(text).getRs().value("settlefee"), QString());
    QCOMPARE(RespGetDealInfo(text).getRs().value("giftfee"), QString("null"));
    QCOMPARE(RespGetFinishedInfo(text).getRs().value("settlefee"), QString("null"));
    QCOMPARE(RespGetCostInfo(text).getRs().value("settlefee"), QString("null"));
}

// The text ABORT gives code -10001 with a fixed memo, and ABORT, an empty text or a top-level
// array all leave the row map empty.
void tst_Replies::fixedOutcomesLeaveListsEmpty()
{
    RespGetDealInfo aborted("ABORT");
    QCOMPARE(aborted.getRtnCode(), -10001);
    QCOMPARE(aborted.getRtnMemo(), QString("操作被系统中止或暂停"));
    QVERIFY(aborted.getRs().isEmpty());
    QVERIFY(RespGetChargeInfo("").getRs().isEmpty());
    QVERIFY(RespGetNumchkSysParam("ABORT").getRs().isEmpty());
    QVERIFY(RespGetCostInfo("[{\"batchid\":\"A\"}]").getRs().isEmpty());
}

// One set of limit rows per list class, each with the full key set its rows carry.
void tst_Replies::listsAtTheRowMapLimit_data()
{
    ReplyTest::addRowMapLimitColumns();
    ReplyTest::addRowMapLimitRows<RespGetCostInfo>(
        "RespGetCostInfo", ReplyTest::listOfMembers,
        {"serialnum", "batchid", "batchtype", "detail", "usercode", "submittime", "finishtime", "numcount",
         "finishcount", "price", "settlefee", "giftfee"});
    ReplyTest::addRowMapLimitRows<RespGetChargeInfo>(
        "RespGetChargeInfo", ReplyTest::listOfMembers,
        {"serialnum", "chargeid", "batchtype", "usercode", "premoney", "chargemoney", "aftermoney", "chargetime",
         "memo", "discountset", "pregiftmoney", "aftergiftmoney", "giftmoney"});
    ReplyTest::addRowMapLimitRows<RespGetFinishedInfo>(
        "RespGetFinishedInfo", ReplyTest::listOfMembers,
        {"serialnum", "batchid", "batchtype", "detail", "resulttj", "usercode", "submittime", "finishtime",
         "settlefee", "giftfee", "numcount", "dlcount", "finishcount", "optstatus", "ispass", "isdeliver",
         "delivertime"});
    ReplyTest::addRowMapLimitRows<RespGetDealInfo>(
        "RespGetDealInfo", ReplyTest::listOfMembers,
        {"serialnum", "batchid", "batchtype", "detail", "resulttj", "usercode", "submittime", "tftime", "vftime",
         "isverify", "settlefee", "giftfee", "numcount", "dlcount", "finishcount", "optstatus"});
}

void tst_Replies::listsAtTheRowMapLimit()
{
    ReplyTest::checkRowMapLimitRow();
}

// A heavy user's lists, past the count of records at which the reader before this one
// refused them (a text of more than 410,000 values), are read whole: every record gives every
// key, within 20 bytes of memory a byte of the text.
void tst_Replies::heavyUsersListsAreReadWhole_data()
{
    QTest::addColumn<TextOf>("text");
    QTest::addColumn<ReplyOf>("read");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last");  // "batchid" of the last record
    QTest::addColumn<QString>("first"); // and of the first

    // The last record's batchid is 20260000 plus the count less one: 31539 records end at
    // B20291538 and 20000 at B20279999; row 0 is checked against the last record and the final row
    // against the first.
    QTest::newRow("fee records") << TextOf([] { return HeavyLists::reply(HeavyLists::NumberCheckFees, 31539); })
                                 << replyOf<RespGetCostInfo>() << CostKeys << 31539 << "B20291538" << "B20260000";
    QTest::newRow("finished batches with four members more")
        << TextOf([] { return HeavyLists::reply(HeavyLists::NumberCheckFinished, 20000); })
        << replyOf<RespGetFinishedInfo>() << FinishedKeys << 20000 << "B20279999" << "B20260000";
}

void tst_Replies::heavyUsersListsAreReadWhole()
{
    QFETCH(TextOf, text);
    // The text is built before KOV_RUN_ROW_IN_CHILD since its argument depends on the text's size:
    // 64 plus 20 for each whole MiB, so a 10 MiB reply gives 264.
    const QByteArray reply = text();
    KOV_RUN_ROW_IN_CHILD(64 + 20 * reply.size() / (1024 * 1024));
    QFETCH(ReplyOf, read);
    QFETCH(QStringList, keys);
    QFETCH(int, count);
    QFETCH(QString, last);
    QFETCH(QString, first);

    // The reader returns the code and rows together, so one call parses the text once.
    const auto [code, rows] = read(QString::fromUtf8(reply));
    QCOMPARE(code, 1);
    const QString lack = ReplyTest::rowsLack(rows, keys, count, "batchid", {{0, last}, {count - 1, first}});
    QVERIFY2(lack.isEmpty(), qPrintable(lack));
}

// The row map keeps heartBeatTime and srvStatus but drops other, rsCount and the capitalised
// PnumMinSize, and getRsCount reads 0 although the text states 2.
void tst_Replies::parameterReply()
{
    RespGetNumchkSysParam params(R"({"rtnCode":1,"heartBeatTime":30,"srvStatus":1,"other":"x","rsCount":2,)"
                                 R"("PnumMinSize":5})");
    QMap<QString, QString> expected{{"heartBeatTime", "30"}, {"srvStatus", "1"}};
    QCOMPARE(params.getRs(), expected);
    QCOMPARE(params.getRsCount(), 0);

    // In script form, null keeps the text "null" and quoted and bare numbers read alike.
    RespGetNumchkSysParam all("{rtnCode:1, srvStatus:'0', heartBeatTime:null, pnumMinSize:1000, pnumMaxSize:'500000'}");
    expected = {{"srvStatus", "0"}, {"heartBeatTime", "null"}, {"pnumMinSize", "1000"}, {"pnumMaxSize", "500000"}};
    QCOMPARE(all.getRs(), expected);

    // An error reply keeps its code and gives no parameters.
    RespGetNumchkSysParam error(R"({"rtnCode":-1,"rtnMemo":"未登录"})");
    QCOMPARE(error.getRtnCode(), -1);
    QVERIFY(error.getRs().isEmpty());
}

// Segment replies read numbers and null as text, match keys by exact case (NewVersion is ignored),
// keep a code other than 1, and give empty fields for ABORT or an empty text.
void tst_Replies::segmentReplies()
{
    RespChkBaseSegVersion check(R"({"rtnCode":1,"rtnMemo":"ok","newVersion":20240601,"newNum":452133,"NewVersion":"x"})");
    QCOMPARE(check.getNewVersion(), QString("20240601"));
    QCOMPARE(check.getNewNumber(), QString("452133"));

    RespDlBaseSegInfo base("{rtnCode:1, newVersion:'v2', baseSegInfo:'UEsDBA==', fcEncryptParam:null}");
    QCOMPARE(base.getRtnCode(), 1);
    QCOMPARE(base.getNewVersion(), QString("v2"));
    QCOMPARE(base.getBaseSegInfo(), QString("UEsDBA=="));
    QCOMPARE(base.getFcEncryptParam(), QString("null"));

    RespDlDySegInfo dynamic(R"({"rtnCode":2,"segChkInfo":"UEsDBA==","fcEncryptParam":"p"})");
    QCOMPARE(dynamic.getRtnCode(), 2);
    QCOMPARE(dynamic.getSegChkInfo(), QString("UEsDBA=="));
    QCOMPARE(dynamic.getFcEncryptParam(), QString("p"));

    RespGetSegDyInfo single(R"({"rtnCode":1,"rtnMemo":"ok","segChkInfo":"实号 60%"})");
    QCOMPARE(single.getSegChkInfo(), QString("实号 60%"));
    QVERIFY(RespGetSegDyInfo("ABORT").getSegChkInfo().isEmpty());
    QVERIFY(RespDlBaseSegInfo("").getBaseSegInfo().isEmpty());
}

QTEST_GUILESS_MAIN(tst_Replies)
#include "tst_Replies.moc"
