/*
 * Checks how each reply class turns the service's JSON text into fields: the shared return code
 * and memo, the user record of a login, the account object of an account registration, the row
 * maps of the list replies, the named system parameters and the single-value replies. Every test
 * builds a reply straight from a text literal and compares its getters, so no server or database
 * is involved. Row maps are compared as key counts through keyCounts and eachKey, and then by the
 * values under one key. QMultiMap::values lists the most recently inserted value first, so the
 * later row's value always comes first.
 */
#include <sso-client/RespBindSysAccount.h>
#include <sso-client/RespChangePass.h>
#include <sso-client/RespDecrypt.h>
#include <sso-client/RespEditUserInfo.h>
#include <sso-client/RespEncrypt.h>
#include <sso-client/RespGetHvPayInfo.h>
#include <sso-client/RespGetHvUserBlance.h>
#include <sso-client/RespGetHvUserInfo.h>
#include <sso-client/RespGetServerTime.h>
#include <sso-client/RespGetSysAccount.h>
#include <sso-client/RespGetSysParam.h>
#include <sso-client/RespGetTransferInfo.h>
#include <sso-client/RespGetUserSSO.h>
#include <sso-client/RespHvUserPay.h>
#include <sso-client/RespRegSysAccounts.h>
#include <sso-client/RespSSOHeartBeat.h>
#include <sso-client/RespSSOLogin.h>
#include <sso-client/RespUserReg.h>
#include <sso-client/RespUserTransfer.h>

#include <ReplyTestHelpers.h>

#include <QtTest>

using namespace sso;

namespace {

using ReplyTest::checkCodeAndMemo;
// Expected memo for texts from which no usable rtnMemo is read. Tests compare against this name
// from ReplyTest rather than a literal.
const QString Invalid = ReplyTest::InvalidMemo;

// The row map's keys with their number of values.
QMap<QString, int> keyCounts(const QMultiMap<QString, QString> &rows)
{
    QMap<QString, int> counts;
    // uniqueKeys yields each key once and count gives the number of its values, so nine keys
    // inserted for two rows give nine entries of 2.
    for (const QString &key : rows.uniqueKeys())
        counts.insert(key, rows.count(key));
    return counts;
}

// Builds the expected side of keyCounts by giving every key the same count. For example,
// eachKey(UserSsoKeys, 2) states that each of the nine names holds two values. A name listed twice
// collapses into one entry.
QMap<QString, int> eachKey(const QStringList &keys, int count)
{
    QMap<QString, int> counts;
    for (const QString &key : keys)
        counts.insert(key, count);
    return counts;
}

// The nine names RespGetUserSSO fills for every row, whether the row's object has them all, lacks
// some or carries extra members.
const QStringList UserSsoKeys = {"serialnum", "userID", "sysCode", "userCode", "userMoney",
                                 "userGiftMoney", "status", "starttime", "endtime"};

} // namespace

// Each slot is one Qt Test case, and a slot ending in _data supplies the rows for the slot of the
// same name.
class tst_Replies : public QObject
{
    Q_OBJECT

private slots:
    void conventions_data();
    void conventions();
    void loginFillsEveryField();
    void loginUserRecord_data();
    void loginUserRecord();
    void heartBeat();
    void accountObjectOfRegSysAccount_data();
    void accountObjectOfRegSysAccount();
    void sysAccountIsReadWhateverTheCode();
    void userSsoRows();
    void rowsOfEveryListReply();
    void listsAtTheRowMapLimit_data();
    void listsAtTheRowMapLimit();
    void countStartsAtZero();
    void sysParamKeepsOnlyItsNames();
    void userInfo();
    void valueReplies();
};

// Adds the shared rows first, then texts that are not one plain JSON object or that lack a member.
// A page, an object followed by script, and a call wrapping an object all give -10002, the code
// read when no rtnCode is found, as the memo-only row shows. A code written as the string "1"
// still reads as 1. Only the exact top-level rtnCode and rtnMemo count, not RtnCode and not a
// nested rtnCode.
void tst_Replies::conventions_data()
{
    ReplyTest::addConventionRows();
    QTest::newRow("html page") << "<html><body>502 Bad Gateway</body></html>" << -10002 << Invalid;
    QTest::newRow("script") << R"({"rtnCode":1}; this.x = 1)" << -10002 << Invalid;
    QTest::newRow("script call") << R"(f({"rtnCode":1}))" << -10002 << Invalid;
    QTest::newRow("code without memo") << R"({"rtnCode":"1"})" << 1 << Invalid;
    QTest::newRow("memo without code") << R"({"rtnMemo":"成功"})" << -10002 << "成功";
    QTest::newRow("code and memo") << R"({"rtnMemo":"余额不足","rtnCode":-3})" << -3 << "余额不足";
    QTest::newRow("extra keys") << R"({"rtnCode":1,"rtnMemo":"ok","RtnCode":5,"x":{"rtnCode":2}})" << 1 << "ok";
}

// Runs each row through all eighteen checkCodeAndMemo classes, so every reply type must agree on
// code and memo. The heartbeat is compared on its code alone.
void tst_Replies::conventions()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, memo);

    checkCodeAndMemo<RespSSOLogin>(text, code, memo);
    checkCodeAndMemo<RespUserReg>(text, code, memo);
    checkCodeAndMemo<RespRegSysAccounts>(text, code, memo);
    checkCodeAndMemo<RespGetSysAccount>(text, code, memo);
    checkCodeAndMemo<RespGetUserSSO>(text, code, memo);
    checkCodeAndMemo<RespHvUserPay>(text, code, memo);
    checkCodeAndMemo<RespGetTransferInfo>(text, code, memo);
    checkCodeAndMemo<RespUserTransfer>(text, code, memo);
    checkCodeAndMemo<RespGetSysParam>(text, code, memo);
    checkCodeAndMemo<RespGetHvUserInfo>(text, code, memo);
    checkCodeAndMemo<RespGetHvPayInfo>(text, code, memo);
    checkCodeAndMemo<RespGetHvUserBlance>(text, code, memo);
    checkCodeAndMemo<RespEditUserInfo>(text, code, memo);
    checkCodeAndMemo<RespBindSysAccount>(text, code, memo);
    checkCodeAndMemo<RespGetServerTime>(text, code, memo);
    checkCodeAndMemo<RespEncrypt>(text, code, memo);
    checkCodeAndMemo<RespDecrypt>(text, code, memo);
    checkCodeAndMemo<RespChangePass>(text, code, memo);
    QCOMPARE(RespSSOHeartBeat(text).getRtnCode(), code);
}

// Every login field comes back as text. Strings are unchanged and numbers become their JSON text,
// so remainmoney 100 gives "100" and giftmoney 1.5 gives "1.5". userHash is read from the top
// level beside rtnCode, not from the user object.
void tst_Replies::loginFillsEveryField()
{
    RespSSOLogin login(R"({"user":{"userid":7,"usercode":"zs","username":"张三","lastlogintime":"2024-01-02 08:00",)"
                       R"("lastloginip":"10.0.0.1","starttime":"2024-01-01","endtime":"2025-01-01","remainmoney":100,)"
                       R"("summoney":"200","giftmoney":1.5,"sumgiftmoney":"3","regtype":"normal"},)"
                       R"("userHash":"h1","rtnMemo":"登录成功","rtnCode":1})");
    QCOMPARE(login.getRtnCode(), 1);
    QCOMPARE(login.getRtnMemo(), QString("登录成功"));
    QCOMPARE(login.getUserHash(), QString("h1"));
    const QStringList fields = {login.getUserID(), login.getUserCode(), login.getUserName(),
                                login.getUserLastLoginTime(), login.getUserLastLoginIP(),
                                login.getUserStartTime(), login.getUserEndTime(),
                                login.getUserRemainMoney(), login.getUserSumMoney(),
                                login.getUserGiftMoney(), login.getUserSumGiftMoney(),
                                login.getUserRegType()};
    QCOMPARE(fields, (QStringList{"7", "zs", "张三", "2024-01-02 08:00", "10.0.0.1", "2024-01-01",
                                  "2025-01-01", "100", "200", "1.5", "3", "normal"}));
}

// The user record is the last object-valued member, whatever its name. A later object replaces
// every field, so "u2" without remainmoney leaves it empty even though "u1" had 1. Later
// non-object members leave the fields as they were. Member names match case-sensitively, so userID
// does not fill userid and the lower-case top-level userhash does not fill userHash. A JSON null
// reads as the text "null".
void tst_Replies::loginUserRecord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("remainMoney");
    QTest::addColumn<QString>("userID");

    QTest::newRow("number and null as text")
        << R"({"rtnCode":1,"u":{"usercode":"a","remainmoney":12.5,"userid":null}})" << "a" << "12.5" << "null";
    QTest::newRow("later object decides")
        << R"({"u1":{"usercode":"a","remainmoney":1},"u2":{"usercode":"b"}})" << "b" << "" << "";
    QTest::newRow("text after the object keeps the fields")
        << R"({"u":{"usercode":"a","remainmoney":1},"note":"x","n":5})" << "a" << "1" << "";
    QTest::newRow("top-level userhash keeps the fields")
        << R"({"u":{"usercode":"a"},"userhash":"h"})" << "a" << "" << "";
    QTest::newRow("member userID not read")
        << R"({"u":{"usercode":"a","userID":"9"}})" << "a" << "" << "";
    // Text that does not parse leaves every field empty rather than partly filled.
    QTest::newRow("not JSON") << "{usercode:" << "" << "" << "";
}

// No row has a top-level userHash or a regtype in its record, so both getters must stay empty in
// every case.
void tst_Replies::loginUserRecord()
{
    QFETCH(QString, text);
    QFETCH(QString, userCode);
    QFETCH(QString, remainMoney);
    QFETCH(QString, userID);

    RespSSOLogin login(text);
    QCOMPARE(login.getUserCode(), userCode);
    QCOMPARE(login.getUserRemainMoney(), remainMoney);
    QCOMPARE(login.getUserID(), userID);
    QCOMPARE(login.getUserHash(), QString());
    QCOMPARE(login.getUserRegType(), QString());
}

// refreshParam, given as the number 3, reads back as "3". An empty text leaves the stamp empty.
void tst_Replies::heartBeat()
{
    RespSSOHeartBeat beat(R"({"rtnCode":1,"refreshParam":3,"refreshStamp":"20240101","rtnMemo":"x"})");
    QCOMPARE(beat.getRtnCode(), 1);
    QCOMPARE(beat.getRefreshParam(), QString("3"));
    QCOMPARE(beat.getRefreshStamp(), QString("20240101"));
    QCOMPARE(RespSSOHeartBeat("").getRefreshStamp(), QString());
}

// The account fields come only from an object member, never from top-level members of the same
// names. As with the login record, the last object decides. An object holding only userid clears
// usercode, while a number after the object keeps the earlier object's fields.
void tst_Replies::accountObjectOfRegSysAccount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("userID");
    QTest::addColumn<QString>("userCode");

    QTest::newRow("nested number")
        << R"({"rtnCode":1,"rtnMemo":"ok","account":{"userid":1024,"usercode":"p1"}})" << "1024" << "p1";
    QTest::newRow("top level is no account")
        << R"({"rtnCode":1,"userid":"5","usercode":"p1"})" << "" << "";
    QTest::newRow("later object decides")
        << R"({"a":{"userid":1,"usercode":"x"},"b":{"userid":2}})" << "2" << "";
    QTest::newRow("number after the object keeps it")
        << R"({"a":{"userid":1,"usercode":"x"},"n":3})" << "1" << "x";
}

void tst_Replies::accountObjectOfRegSysAccount()
{
    QFETCH(QString, text);
    QFETCH(QString, userID);
    QFETCH(QString, userCode);

    RespRegSysAccounts account(text);
    QCOMPARE(account.getUserID(), userID);
    QCOMPARE(account.getUserCode(), userCode);
}

// Callers read the provider account without looking at the code.
void tst_Replies::sysAccountIsReadWhateverTheCode()
{
    // Unlike the login and account records, these are top-level members with mixed-case names. A
    // null password reads as "null".
    RespGetSysAccount account(R"({"rtnCode":1,"rtnMemo":"ok","userCode":"p1","userPwd":null})");
    QCOMPARE(account.getUserCode(), QString("p1"));
    QCOMPARE(account.getUserPwd(), QString("null"));

    // Without rtnCode the code is -10002, yet the account is still read, so the fields don't
    // depend on a successful code.
    RespGetSysAccount withoutCode(R"({"userCode":"p2"})");
    QCOMPARE(withoutCode.getRtnCode(), -10002);
    QCOMPARE(withoutCode.getUserCode(), QString("p2"));

    // An empty text, "ABORT" (the text an aborted SsoLink call returns) and lower-case member
    // names all leave both fields empty.
    for (const QString &text : {QString(), QString("ABORT"), QString(R"({"usercode":"a","userpwd":"b"})")}) {
        RespGetSysAccount empty(text);
        QCOMPARE(empty.getUserCode(), QString());
        QCOMPARE(empty.getUserPwd(), QString());
    }
}

// Each object-valued member becomes one row, whatever its name, and every one of the nine names is
// inserted once per row. A missing name, such as status in the second row, gets an empty value,
// and extra members such as "extra" are dropped. rsCount comes from its own member, so it reads 5
// while only two rows exist. Because values lists the later row first, userMoney reads "12.5"
// before "100".
void tst_Replies::userSsoRows()
{
    RespGetUserSSO reply(R"({"rtnCode":1,"rtnMemo":"ok","rsCount":5,)"
                         R"("0":{"serialnum":1,"userID":null,"sysCode":"tessaly","userCode":"a","userMoney":100,)"
                         R"("userGiftMoney":"0","status":"1","starttime":"s1","endtime":"e1"},)"
                         R"("1":{"serialnum":2,"userID":"8","sysCode":"corvid","userCode":"b","userMoney":12.5,)"
                         R"("userGiftMoney":"1","starttime":"s2","endtime":"e2","extra":"x"}})");
    QCOMPARE(reply.getRsCount(), 5);
    const QMultiMap<QString, QString> rows = reply.getRs();
    QCOMPARE(keyCounts(rows), eachKey(UserSsoKeys, 2));
    QCOMPARE(rows.values("sysCode"), (QStringList{"corvid", "tessaly"}));
    QCOMPARE(rows.values("status"), (QStringList{"", "1"}));
    QCOMPARE(rows.values("userMoney"), (QStringList{"12.5", "100"}));
    QCOMPARE(rows.values("userID"), (QStringList{"8", "null"}));

    // A row that is no object adds empty texts under every key.
    RespGetUserSSO plain(R"({"rtnCode":1,"row":"x"})");
    QCOMPARE(keyCounts(plain.getRs()), eachKey(UserSsoKeys, 1));
    QCOMPARE(plain.getRs().values("sysCode"), QStringList{""});
}

void tst_Replies::rowsOfEveryListReply()
{
    // rsCount written as the string "1" still reads as 1. sum_trsfmoney is a top-level value
    // returned as text and adds no row. The transfer row's userID is not one of the eight names,
    // so it is dropped.
    RespGetTransferInfo transfers(R"({"rtnCode":1,"rsCount":"1","sum_trsfmoney":12.5,"r":{"trsfid":"t1","userID":"u"}})");
    QCOMPARE(transfers.getRsCount(), 1);
    QCOMPARE(transfers.getSumTransferMoney(), QString("12.5"));
    QCOMPARE(keyCounts(transfers.getRs()),
             eachKey({"serialnum", "trsfid", "sndsysname", "rcvsysname", "trsfmoney", "trsftime",
                      "trsftype", "trsfmemo"}, 1));
    QCOMPARE(transfers.getRs().values("trsfid"), QStringList{"t1"});

    // Row "b" was inserted after "a", so its values come first: paymoney is "" for b and then "30"
    // for a. The null payfunc reads as "null".
    RespGetHvPayInfo payments(R"({"rtnCode":1,"rsCount":2,"a":{"paymoney":30,"payfunc":null},"b":{"payid":"p2","memo":"m"}})");
    QCOMPARE(keyCounts(payments.getRs()),
             eachKey({"serialnum", "payid", "usercode", "paymoney", "starttime", "endtime", "paytime",
                      "payfunc", "memo"}, 2));
    QCOMPARE(payments.getRs().values("paymoney"), (QStringList{"", "30"}));
    QCOMPARE(payments.getRs().values("payfunc"), (QStringList{"", "null"}));
    QCOMPARE(payments.getRs().values("memo"), (QStringList{"m", ""}));

    // The balance rows keep only five names, so the row's serialnum is dropped.
    RespGetHvUserBlance balance(R"({"rtnCode":1,"rsCount":1,"a":{"payid":"p1","serialnum":3}})");
    QCOMPARE(keyCounts(balance.getRs()), eachKey({"payid", "paymoney", "starttime", "endtime", "paytime"}, 1));
    QCOMPARE(balance.getRs().values("payid"), QStringList{"p1"});

    // An empty text, "ABORT" and a code-only object give no rows at all. Since rtnCode adds no
    // row, only the members shown above produce rows.
    for (const QString &text : {QString(), QString("ABORT"), QString(R"({"rtnCode":1})")}) {
        QVERIFY(RespGetUserSSO(text).getRs().isEmpty());
        QVERIFY(RespGetTransferInfo(text).getRs().isEmpty());
        QVERIFY(RespGetTransferInfo(text).getSumTransferMoney().isEmpty());
        QVERIFY(RespGetHvPayInfo(text).getRs().isEmpty());
        QVERIFY(RespGetHvUserBlance(text).getRs().isEmpty());
    }
}

// Registers limit rows for each of the four list replies with the same key names the tests above
// expect. checkRowMapLimitRow can then check every reply against its own names.
void tst_Replies::listsAtTheRowMapLimit_data()
{
    ReplyTest::addRowMapLimitColumns();
    ReplyTest::addRowMapLimitRows<RespGetUserSSO>(
        "RespGetUserSSO", ReplyTest::listOfMembers,
        {"serialnum", "userID", "sysCode", "userCode", "userMoney", "userGiftMoney", "status", "starttime", "endtime"});
    ReplyTest::addRowMapLimitRows<RespGetTransferInfo>(
        "RespGetTransferInfo", ReplyTest::listOfMembers,
        {"serialnum", "trsfid", "sndsysname", "rcvsysname", "trsfmoney", "trsftime", "trsftype", "trsfmemo"});
    ReplyTest::addRowMapLimitRows<RespGetHvPayInfo>(
        "RespGetHvPayInfo", ReplyTest::listOfMembers,
        {"serialnum", "payid", "usercode", "paymoney", "starttime", "endtime", "paytime", "payfunc", "memo"});
    ReplyTest::addRowMapLimitRows<RespGetHvUserBlance>("RespGetHvUserBlance", ReplyTest::listOfMembers,
                                                       {"payid", "paymoney", "starttime", "endtime", "paytime"});
}

void tst_Replies::listsAtTheRowMapLimit()
{
    ReplyTest::checkRowMapLimitRow();
}

// With no rsCount member, every list reply and the parameter reply report 0, including for an
// empty text and "ABORT".
void tst_Replies::countStartsAtZero()
{
    for (const QString &text : {QString(), QString("ABORT"), QString(R"({"rtnCode":1})")}) {
        QCOMPARE(RespGetUserSSO(text).getRsCount(), 0);
        QCOMPARE(RespGetTransferInfo(text).getRsCount(), 0);
        QCOMPARE(RespGetHvPayInfo(text).getRsCount(), 0);
        QCOMPARE(RespGetHvUserBlance(text).getRsCount(), 0);
        QCOMPARE(RespGetSysParam(text).getRsCount(), 0);
    }
}

// Only ten fixed, case-sensitive names are kept. HeartBeatTime, pnumMinSize and FhymPnumPrice are
// dropped even though the text has them. true, null and 0 become their JSON text, and other texts
// are kept exactly as given. rsCount is read on its own and is not the number of kept names.
void tst_Replies::sysParamKeepsOnlyItsNames()
{
    RespGetSysParam params(R"({"rtnCode":1,"rsCount":12,"srvStatus":"1","srvPushStartInfo":"a",)"
                           R"("srvPushPayInfo":"b","srvPushTrsfInfo":"c","forceLogOn":true,"minClientVer":"7.0",)"
                           R"("heartBeatTime":30,"usrPayCtrl":null,"usrPayUrl":"javascript:x","usrtrsfCtrl":0,)"
                           R"("HeartBeatTime":99,"pnumMinSize":1000,"FhymPnumPrice":2})");
    QCOMPARE(params.getRsCount(), 12);
    const QMap<QString, QString> expected = {
        {"srvStatus", "1"}, {"srvPushStartInfo", "a"}, {"srvPushPayInfo", "b"}, {"srvPushTrsfInfo", "c"},
        {"forceLogOn", "true"}, {"minClientVer", "7.0"}, {"heartBeatTime", "30"}, {"usrPayCtrl", "null"},
        {"usrPayUrl", "javascript:x"}, {"usrtrsfCtrl", "0"}};
    QCOMPARE(params.getRs(), expected);

    const QMap<QString, QString> two = {{"forceLogOn", "true"}, {"heartBeatTime", "30"}};
    // Only names present in the text enter the map, so absent parameters are missing rather than
    // empty.
    QCOMPARE(RespGetSysParam(R"({"rtnCode":1,"heartBeatTime":30,"forceLogOn":true})").getRs(), two);
    QVERIFY(RespGetSysParam(R"({"rtnCode":1,"HeartBeatTime":30})").getRs().isEmpty());
}

// Fields come from the userInfo object. city is absent in the full reply, so getCity is empty, and
// the null memo reads as "null".
void tst_Replies::userInfo()
{
    RespGetHvUserInfo full(R"({"rtnCode":1,"userInfo":{"userid":1,"usercode":"zs","username":"张三","qq":"12345",)"
                           R"("wangwang":"ww","email":"a@b.c","phone":"010","paymoney":100,"paytime":"t",)"
                           R"("regdate":"d","lastlogintime":"l","lastloginip":"ip","lastloginstatus":"s",)"
                           R"("memo":null,"starttime":"st","endtime":"et","companyname":"公司"}})");
    const QStringList fields = {full.getUserID(), full.getUserCode(), full.getUserName(), full.getUserQQ(),
                                full.getUserWW(), full.getUserEmail(), full.getUserPhone(),
                                full.getUserPayMoney(), full.getUserPayTime(), full.getUserRegDate(),
                                full.getUserLastLoginTime(), full.getUserLastLoginIP(),
                                full.getUserLoginStatus(), full.getUserMemo(), full.getUserStartTime(),
                                full.getUserEndTime(), full.getCity(), full.getCompanyName()};
    QCOMPARE(fields, (QStringList{"1", "zs", "张三", "12345", "ww", "a@b.c", "010", "100", "t", "d", "l",
                                  "ip", "s", "null", "st", "et", "", "公司"}));

    // A null userInfo leaves all eighteen getters empty, while the top-level code is still read.
    RespGetHvUserInfo nullInfo(R"({"rtnCode":1,"userInfo":null})");
    QCOMPARE(nullInfo.getRtnCode(), 1);
    const QStringList empty = {nullInfo.getUserID(), nullInfo.getUserCode(), nullInfo.getUserName(),
                               nullInfo.getUserQQ(), nullInfo.getUserWW(), nullInfo.getUserEmail(),
                               nullInfo.getUserPhone(), nullInfo.getUserPayMoney(),
                               nullInfo.getUserPayTime(), nullInfo.getUserRegDate(),
                               nullInfo.getUserLastLoginTime(), nullInfo.getUserLastLoginIP(),
                               nullInfo.getUserLoginStatus(), nullInfo.getUserMemo(),
                               nullInfo.getUserStartTime(), nullInfo.getUserEndTime(), nullInfo.getCity(),
                               nullInfo.getCompanyName()};
    // Eighteen default-constructed QStrings. QString treats null and empty as equal, so this also
    // matches getters that return "".
    QCOMPARE(empty, QStringList(QVector<QString>(18).toList()));

    // The fields are filled without rtnCode, and only the exactly named userInfo is read, not
    // UserInfo.
    RespGetHvUserInfo withoutCode(R"({"userInfo":{"city":"北京"},"UserInfo":{"city":"x"}})");
    QCOMPARE(withoutCode.getRtnCode(), -10002);
    QCOMPARE(withoutCode.getCity(), QString("北京"));
}

// Each reply reads only its own member. serverTime keeps its text, or a number's text, and
// encryptData keeps characters such as +, / and =. An encrypt reply without encryptData is empty
// even when decryptData is present. A decrypt reply takes decryptData over encryptData. A missing
// code does not stop the value being read, while "ABORT" yields nothing.
void tst_Replies::valueReplies()
{
    QCOMPARE(RespGetServerTime(R"({"rtnCode":1,"serverTime":"2024-01-02 03:04:05.678"})").getServerTime(),
             QString("2024-01-02 03:04:05.678"));
    QCOMPARE(RespGetServerTime(R"({"rtnCode":1,"serverTime":20240102})").getServerTime(), QString("20240102"));
    QCOMPARE(RespEncrypt(R"({"rtnCode":1,"encryptData":"a+b/c="})").getEncryptData(), QString("a+b/c="));
    QCOMPARE(RespEncrypt(R"({"rtnCode":1,"decryptData":"x","serverTime":"t"})").getEncryptData(), QString());
    QCOMPARE(RespDecrypt(R"({"rtnCode":1,"encryptData":"x","decryptData":"plain"})").getDecryptData(), QString("plain"));
    RespEncrypt withoutCode(R"({"encryptData":"e"})");
    QCOMPARE(withoutCode.getRtnCode(), -10002);
    QCOMPARE(withoutCode.getEncryptData(), QString("e"));
    QCOMPARE(RespEncrypt("ABORT").getEncryptData(), QString());
}

QTEST_GUILESS_MAIN(tst_Replies)
#include "tst_Replies.moc"
