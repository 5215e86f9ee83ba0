/*
 * Checks the Vorn reply classes that parse the service's reply text. It covers the code and memo
 * shared by all classes for empty, "ABORT", non-JSON and ordinary replies, and each named getter.
 * It also covers the list readers, which return a QMultiMap from key to values, their behaviour on
 * very long lists and at the row map limit, the system-parameter maps, and the handover of a
 * quick-check list to ShkjDB. Small template factories wrap a reply type, or a getter of one, in a
 * std::function, so that one data-driven test runs over every class. The heaviest rows go through
 * KOV_RUN_ROW_IN_CHILD with a bound computed from their text size.
 */
#include <vorn-client/RespDelHmyy.h>
#include <vorn-client/RespDlShkjResultFile.h>
#include <vorn-client/RespDlZxshResultFile.h>
#include <vorn-client/RespGetHotAreaUpdateInfo.h>
#include <vorn-client/RespGetHv2SysParam.h>
#include <vorn-client/RespGetHvSysParam.h>
#include <vorn-client/RespGetMyHmyyInfo.h>
#include <vorn-client/RespGetRecommendSeg.h>
#include <vorn-client/RespGetSegRealPnumInfo.h>
#include <vorn-client/RespGetShkjInfo.h>
#include <vorn-client/RespGetUserJSJCServiceInfo.h>
#include <vorn-client/RespGetUserSHKJServiceInfo.h>
#include <vorn-client/RespGetUserSHXZServiceInfo.h>
#include <vorn-client/RespGetUserZXSHServiceInfo.h>
#include <vorn-client/RespGetUsrSlfSltPackSltInfo.h>
#include <vorn-client/RespGetZxshTaskInfo.h>
#include <vorn-client/RespSubmitHmyy.h>
#include <vorn-client/RespSubmitShkjFile.h>
#include <vorn-client/RespSubmitZxshTask.h>
#include <vorn-client/RespUserServiceVerify.h>

#include <database/ShkjDB.h>

#include <ChildRow.h>
#include <DbTestFixture.h>
#include <HeavyLists.h>
#include <HostileBodies.h>
#include <ReplyTestHelpers.h>
#include <ScopedEnvironment.h>
#include <SqlTestHelpers.h>

#include <QtTest>

#include <functional>
#include <memory>

using namespace vorn;

// Code and memo of a reply class built from a text.
using CodeAndMemo = std::function<QPair<int, QString>(const QString &)>;
// One getter of a reply class built from a text.
using Getter = std::function<QString(const QString &)>;
// The row map of a list reply class built from a text.
using Rows = std::function<QMultiMap<QString, QString>(const QString &)>;
// Registers the three function types as QTest column types so QFETCH can read them.
Q_DECLARE_METATYPE(CodeAndMemo)
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(Rows)

namespace {

// Builds the reply from the text and reads both fields, so one table row per class can check the
// shared code and memo rules.
template<typename Reply>
CodeAndMemo codeAndMemo()
{
    return [](const QString &text) {
        const Reply reply(text);
        return qMakePair(reply.getRtnCode(), reply.getRtnMemo());
    };
}

// Binds a member-function pointer; each call parses the text into a fresh reply and calls the
// getter on it.
template<typename Reply>
Getter getter(QString (Reply::*get)() const)
{
    return [get](const QString &text) { return (Reply(text).*get)(); };
}

// Parses the text with a list reply class and returns its row map.
template<typename Reply>
Rows rows()
{
    return [](const QString &text) { return Reply(text).getRs(); };
}

// The keys of the records of each list.
const QStringList ShkjKeys = {"uqrycode",      "detail",     "hmzs",       "ltf_tj",     "ltf_list", "forecast_tj",
                              "forecast_list", "inserttime", "finishtime", "dealstatus", "ltfid",    "memo"};
// Each list must be exactly the set of keys its class keeps, because listsKeepEveryKeyInEveryRow
// compares uniqueKeys() with it for equality.
const QStringList ZxshTaskKeys = {"ssid",    "dealstatus", "province", "city",       "updatedays",
                                  "isp",     "neednum",    "rpnum",    "inserttime", "finishtime"};
const QStringList PackKeys = {"province", "city", "packno", "inserttime"};
const QStringList HmyyKeys = {"serialnum", "ordid",      "province",  "city",   "attennum",
                              "ordtime",   "state",      "updatetime", "updatenum"};
const QStringList HotAreaKeys = {"province", "city", "updatetime", "updatenum"};

} // namespace

class tst_VornReplies : public QObject
{
    Q_OBJECT

private slots:
    void conventions_data();
    void conventions();
    void gettersReturnWhatTheServerSent_data();
    void gettersReturnWhatTheServerSent();
    void listsKeepEveryKeyInEveryRow_data();
    void listsKeepEveryKeyInEveryRow();
    void listOfAnotherShapeGivesNoRows();
    void longListIsReadInOnePass();
    void listsAtTheRowMapLimit_data();
    void listsAtTheRowMapLimit();
    void listOfRecordsWithoutKeysKeepsItsMemory();
    void heavyUsersListsAreReadWhole_data();
    void heavyUsersListsAreReadWhole();
    void parameters_data();
    void parameters();
    void quickCheckRecordsReachTheRecordStore();
};

// Adds four rows for each of the 20 classes, 80 rows in all.
void tst_VornReplies::conventions_data()
{
    QTest::addColumn<CodeAndMemo>("read");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("memo");

    const QList<QPair<const char *, CodeAndMemo>> classes = {
        {"RespGetShkjInfo", codeAndMemo<RespGetShkjInfo>()},
        {"RespUserServiceVerify", codeAndMemo<RespUserServiceVerify>()},
        {"RespSubmitShkjFile", codeAndMemo<RespSubmitShkjFile>()},
        {"RespDlShkjResultFile", codeAndMemo<RespDlShkjResultFile>()},
        {"RespGetUserSHKJServiceInfo", codeAndMemo<RespGetUserSHKJServiceInfo>()},
        {"RespGetUserSHXZServiceInfo", codeAndMemo<RespGetUserSHXZServiceInfo>()},
        {"RespGetRecommendSeg", codeAndMemo<RespGetRecommendSeg>()},
        {"RespGetUserJSJCServiceInfo", codeAndMemo<RespGetUserJSJCServiceInfo>()},
        {"RespGetZxshTaskInfo", codeAndMemo<RespGetZxshTaskInfo>()},
        {"RespGetUsrSlfSltPackSltInfo", codeAndMemo<RespGetUsrSlfSltPackSltInfo>()},
        {"RespGetSegRealPnumInfo", codeAndMemo<RespGetSegRealPnumInfo>()},
        {"RespSubmitZxshTask", codeAndMemo<RespSubmitZxshTask>()},
        {"RespDlZxshResultFile", codeAndMemo<RespDlZxshResultFile>()},
        {"RespSubmitHmyy", codeAndMemo<RespSubmitHmyy>()},
        {"RespGetMyHmyyInfo", codeAndMemo<RespGetMyHmyyInfo>()},
        {"RespDelHmyy", codeAndMemo<RespDelHmyy>()},
        {"RespGetHotAreaUpdateInfo", codeAndMemo<RespGetHotAreaUpdateInfo>()},
        {"RespGetUserZXSHServiceInfo", codeAndMemo<RespGetUserZXSHServiceInfo>()},
        {"RespGetHv2SysParam", codeAndMemo<RespGetHv2SysParam>()},
        {"RespGetHvSysParam", codeAndMemo<RespGetHvSysParam>()},
    };
    // The memo every class gives for a text that is not a valid reply, with code -10002.
    const QString invalid = QStringLiteral("参数无效或非法的数据格式");
    for (const auto &reply : classes) {
        // Empty text reads as -10000, "ABORT" as -10001 and an HTML page as -10002; a JSON reply
        // keeps its own code and memo.
        QTest::addRow("%s, empty", reply.first) << reply.second << "" << -10000 << "网络连接不可用";
        QTest::addRow("%s, ABORT", reply.first) << reply.second << "ABORT" << -10001 << "操作被系统中止或暂停";
        QTest::addRow("%s, html page", reply.first)
            << reply.second << "<html><body><h1>502 Bad Gateway</h1></body></html>" << -10002 << invalid;
        QTest::addRow("%s, code and memo", reply.first)
            << reply.second << R"({"rtnCode":-1,"rtnMemo":"登录已过期"})" << -1 << "登录已过期";
    }
}

void tst_VornReplies::conventions()
{
    QFETCH(CodeAndMemo, read);
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QString, memo);

    // Compared as a pair, so a failure shows both the code and the memo.
    QCOMPARE(read(text), qMakePair(code, memo));
}

void tst_VornReplies::gettersReturnWhatTheServerSent_data()
{
    QTest::addColumn<Getter>("get");
    QTest::addColumn<QString>("key");

    const QList<QPair<Getter, const char *>> getters = {
        {getter(&RespSubmitShkjFile::getLtfid), "ltfid"},
        {getter(&RespSubmitShkjFile::getInsertTime), "insertTime"},
        {getter(&RespDlShkjResultFile::getFileContent), "fileContent"},
        {getter(&RespGetUserSHKJServiceInfo::getShkjDaySubmitHmzs), "shkjDaySubmitHmzs"},
        {getter(&RespGetUserSHKJServiceInfo::getShkjDayMaxSubmitHmzs), "shkjDayMaxSubmitHmzs"},
        {getter(&RespGetUserSHKJServiceInfo::getMonthDownShzs), "monthDownShzs"},
        {getter(&RespGetUserSHKJServiceInfo::getMonthMaxDownShzs), "monthMaxDownShzs"},
        {getter(&RespGetUserSHKJServiceInfo::getMonthStartTime), "monthStartTime"},
        {getter(&RespGetUserSHKJServiceInfo::getMonthEndTime), "monthEndTime"},
        {getter(&RespGetUserSHXZServiceInfo::getZxshMonthDownIn7dayShzs), "zxshMonthDownIn7dayShzs"},
        {getter(&RespGetUserSHXZServiceInfo::getZxshMonthMaxDownIn7dayShzs), "zxshMonthMaxDownIn7dayShzs"},
        {getter(&RespGetUserSHXZServiceInfo::getZxshMonthDownIn1MonthShzs), "zxshMonthDownIn1MonthShzs"},
        {getter(&RespGetUserSHXZServiceInfo::getZxshMonthMaxDownIn1MonthShzs), "zxshMonthMaxDownIn1MonthShzs"},
        {getter(&RespGetUserSHXZServiceInfo::getZxshMonthDownIn3MonthShzs), "zxshMonthDownIn3MonthShzs"},
        {getter(&RespGetUserSHXZServiceInfo::getZxshMonthMaxDownIn3MonthShzs), "zxshMonthMaxDownIn3MonthShzs"},
        {getter(&RespGetUserSHXZServiceInfo::getZxshMonthDownIn6MonthShzs), "zxshMonthDownIn6MonthShzs"},
        {getter(&RespGetUserSHXZServiceInfo::getZxshMonthMaxDownIn6MonthShzs), "zxshMonthMaxDownIn6MonthShzs"},
        {getter(&RespGetUserSHXZServiceInfo::getZxshMonthDownShzs), "zxshMonthDownShzs"},
        {getter(&RespGetUserSHXZServiceInfo::getZxshMonthMaxDownShzs), "zxshMonthMaxDownShzs"},
        {getter(&RespGetUserSHXZServiceInfo::getMonthDownShzs), "monthDownShzs"},
        {getter(&RespGetUserSHXZServiceInfo::getMonthMaxDownShzs), "monthMaxDownShzs"},
        {getter(&RespGetRecommendSeg::getSegRecInfo), "segRecInfo"},
        {getter(&RespGetUserJSJCServiceInfo::getMonthDownHmzs), "monthDownHmzs"},
        {getter(&RespGetUserJSJCServiceInfo::getMonthMaxDownHmzs), "monthMaxDownHmzs"},
        {getter(&RespGetUserJSJCServiceInfo::getDaySubmitHmzs), "daySubmitHmzs"},
        {getter(&RespGetUserJSJCServiceInfo::getDayMaxSubmitHmzs), "dayMaxSubmitHmzs"},
        {getter(&RespGetSegRealPnumInfo::getSegInfo), "segInfo"},
        {getter(&RespSubmitZxshTask::getSSID), "ssid"},
        {getter(&RespDlZxshResultFile::getFileName), "fileName"},
        {getter(&RespDlZxshResultFile::getFileContent), "fileContent"},
        {getter(&RespGetUserZXSHServiceInfo::getMonthDownShzs), "monthDownShzs"},
        {getter(&RespGetUserZXSHServiceInfo::getMonthMaxDownShzs), "monthMaxDownShzs"},
        {getter(&RespGetUserZXSHServiceInfo::getZxshMonthDownShzs), "zxshMonthDownShzs"},
        {getter(&RespGetUserZXSHServiceInfo::getZxshMonthMaxDownShzs), "zxshMonthMaxDownShzs"},
        {getter(&RespGetUserZXSHServiceInfo::getZxshMonthDownIn7dayShzs), "zxshMonthDownIn7dayShzs"},
        {getter(&RespGetUserZXSHServiceInfo::getZxshMonthMaxDownIn7dayShzs), "zxshMonthMaxDownIn7dayShzs"},
        {getter(&RespGetUserZXSHServiceInfo::getZxshMonthDownIn1MonthShzs), "zxshMonthDownIn1MonthShzs"},
        {getter(&RespGetUserZXSHServiceInfo::getZxshMonthMaxDownIn1MonthShzs), "zxshMonthMaxDownIn1MonthShzs"},
        {getter(&RespGetUserZXSHServiceInfo::getZxshMonthDownIn3MonthShzs), "zxshMonthDownIn3MonthShzs"},
        {getter(&RespGetUserZXSHServiceInfo::getZxshMonthMaxDownIn3MonthShzs), "zxshMonthMaxDownIn3MonthShzs"},
        {getter(&RespGetUserZXSHServiceInfo::getMonthStartTime), "monthStartTime"},
        {getter(&RespGetUserZXSHServiceInfo::getMonthEndTime), "monthEndTime"},
    };
    // Several keys, such as monthDownShzs, occur in more than one class, so a running index keeps
    // the row names unique.
    int row = 0;
    for (const auto &g : getters)
        QTest::addRow("%d %s", row++, g.second) << g.first << QString::fromLatin1(g.second);
}

// A number member reads as the script writes it, a missing one as "", and a member of
// another name never takes its place.
void tst_VornReplies::gettersReturnWhatTheServerSent()
{
    QFETCH(Getter, get);
    QFETCH(QString, key);

    // A number member comes back as its decimal text: 100 gives "100".
    QCOMPARE(get(QStringLiteral(R"({"rtnCode":1,"%1":100})").arg(key)), QString("100"));
    QCOMPARE(get(QStringLiteral(R"({"rtnCode":1,"%1":"2012-08-01 00:00:00"})").arg(key)),
             QString("2012-08-01 00:00:00"));
    // The key with an "x" in front must not match, so the getter returns the empty text.
    QCOMPARE(get(QStringLiteral(R"({"rtnCode":1,"rtnMemo":"成功","x%1":5})").arg(key)), QString());
    // A null text gives the empty text as well.
    QCOMPARE(get(QString()), QString());
}

void tst_VornReplies::listsKeepEveryKeyInEveryRow_data()
{
    QTest::addColumn<Rows>("read");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("RespGetShkjInfo") << rows<RespGetShkjInfo>() << ShkjKeys;
    QTest::newRow("RespGetZxshTaskInfo") << rows<RespGetZxshTaskInfo>() << ZxshTaskKeys;
    QTest::newRow("RespGetUsrSlfSltPackSltInfo") << rows<RespGetUsrSlfSltPackSltInfo>() << PackKeys;
    QTest::newRow("RespGetMyHmyyInfo") << rows<RespGetMyHmyyInfo>() << HmyyKeys;
    QTest::newRow("RespGetHotAreaUpdateInfo") << rows<RespGetHotAreaUpdateInfo>() << HotAreaKeys;
}

// Three records: the first complete, the second with only its first key, the third with an
// unknown key besides. Every key gets three values, the last record first.
void tst_VornReplies::listsKeepEveryKeyInEveryRow()
{
    QFETCH(Rows, read);
    QFETCH(QStringList, keys);

    QStringList complete;
    for (const QString &key : keys)
        complete << QStringLiteral("\"%1\":\"%1-a\"").arg(key);
    // For PackKeys this gives the records {"province":"province-a",...all four keys},
    // {"province":7} and {"province":"c","other":1}.
    const QString text = QStringLiteral(R"({"rtnCode":1,"rsCount":3,"rs":[{%1},{"%2":7},{"%2":"c","other":1}]})")
                             .arg(complete.join(','), keys.first());

    const QMultiMap<QString, QString> map = read(text);
    QStringList sorted = keys;
    sorted.sort();
    // "other" is absent from the keys, so unknown members are dropped, while missing ones are
    // filled in.
    QCOMPARE(map.uniqueKeys(), sorted);
    // QMultiMap::values returns the latest insertion first, so the third record's "c" leads and
    // the number 7 reads as "7".
    QCOMPARE(map.values(keys.first()), QList<QString>({"c", "7", keys.first() + "-a"}));
    // Every key but the first is missing from the second and third records, and each of those
    // records still adds an empty value for it.
    for (const QString &key : keys.mid(1))
        QCOMPARE(map.values(key), QList<QString>({"", "", key + "-a"}));
}

void tst_VornReplies::listOfAnotherShapeGivesNoRows()
{
    // rs is an object and not an array: code and count are still read, but no rows come out.
    const RespGetShkjInfo object(R"({"rtnCode":1,"rsCount":1,"rs":{"ltfid":"L1"}})");
    QCOMPARE(object.getRtnCode(), 1);
    QCOMPARE(object.getRsCount(), 1);
    QVERIFY(object.getRs().isEmpty());
    // Records as top-level members are not this service's lists.
    QVERIFY(RespGetZxshTaskInfo(R"({"rtnCode":1,"t1":{"ssid":"S1"}})").getRs().isEmpty());
    // An aborted reply has no list either.
    QVERIFY(RespGetMyHmyyInfo("ABORT").getRs().isEmpty());
}

// A list of a few megabytes within the row map's limit: every record adds every key, in one
// pass over the records.
void tst_VornReplies::longListIsReadInOnePass()
{
    const int count = 83000;
    const RespGetShkjInfo reply(QString::fromUtf8(
        R"({"rtnCode":1,"rs":)" + HostileBodies::text(HostileBodies::ManyRecords, count) + "}"));
    QCOMPARE(reply.getRtnCode(), 1);
    const QMultiMap<QString, QString> rs = reply.getRs();
    // ShkjKeys has 12 keys, so each of count + 1 records adds 12 entries to the row map.
    QCOMPARE(rs.size(), 12 * (count + 1));
    // value() gives the latest inserted ltfid, which is empty here.
    QCOMPARE(rs.value("ltfid"), QString());
}

void tst_VornReplies::listsAtTheRowMapLimit_data()
{
    // Every list in these rows is made of empty records, so each record adds an empty value for
    // every key of its class.
    const auto list = [](int records) { return ReplyTest::listInRs(records, "{}"); };
    ReplyTest::addRowMapLimitColumns();
    ReplyTest::addRowMapLimitRows<RespGetShkjInfo>("RespGetShkjInfo", list, ShkjKeys);
    ReplyTest::addRowMapLimitRows<RespGetZxshTaskInfo>("RespGetZxshTaskInfo", list, ZxshTaskKeys);
    ReplyTest::addRowMapLimitRows<RespGetUsrSlfSltPackSltInfo>("RespGetUsrSlfSltPackSltInfo", list, PackKeys);
    ReplyTest::addRowMapLimitRows<RespGetMyHmyyInfo>("RespGetMyHmyyInfo", list, HmyyKeys);
    ReplyTest::addRowMapLimitRows<RespGetHotAreaUpdateInfo>("RespGetHotAreaUpdateInfo", list, HotAreaKeys);
}

void tst_VornReplies::listsAtTheRowMapLimit()
{
    ReplyTest::checkRowMapLimitRow();
}

// A list of more records than a reply of records of every key could hold at the reply cap
// holds records that lack keys: it is "not valid", within a bound of memory in proportion to
// its text (the row map of its 262,000 records of two members became 150 MB). Under a cap of
// 1 MiB, 4 MiB of such records; the reply cap itself is the benchmark's.
void tst_VornReplies::listOfRecordsWithoutKeysKeepsItsMemory()
{
    // 4 MiB of 16-byte records: 4 × 1024 × 1024 / 16 = 262,144 records.
    const int count = 4 * 1024 * 1024 / 16;
    // The bound is 64 + 20 × 4 = 144.
    KOV_RUN_ROW_IN_CHILD(64 + 20 * 4);
    // Sets the reply cap variable to 1,048,576 for this scope only.
    const ScopedEnvironment cap(SoapLimits::ReplyCapVariable, QByteArray::number(1024 * 1024));
    // Confirms that the list holds more records than a row map for the 12 quick-check keys may
    // take, so the limit applies.
    QVERIFY(count > RecordRowMap::maxRecords(ShkjKeys));
    const RespGetShkjInfo reply(
        QString::fromUtf8(R"({"rtnCode":1,"rs":)" + HostileBodies::text(HostileBodies::ManyRecords, count) + "}"));
    // The whole reply reads as not valid: code -10002, the invalid memo and no rows.
    QCOMPARE(reply.getRtnCode(), -10002);
    QCOMPARE(reply.getRtnMemo(), ReplyTest::InvalidMemo);
    QVERIFY(reply.getRs().isEmpty());
}

// A heavy user's lists, past the count of records at which the reader before this one
// refused them (a text of more than 410,000 values), are read whole: every record gives every
// key, within 20 bytes of memory a byte of the text.
void tst_VornReplies::heavyUsersListsAreReadWhole_data()
{
    QTest::addColumn<int>("list"); // a HeavyLists::List
    QTest::addColumn<int>("count");
    QTest::addColumn<Rows>("read");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("last"); // the key's value in the last record
    QTest::addColumn<QString>("first");

    // The ltfid values run without gaps: L20260000 + 31,538 gives L20291538 for the 31,539th
    // record.
    QTest::newRow("quick-check tasks") << int(HeavyLists::QuickCheckTasks) << 31539 << rows<RespGetShkjInfo>()
                                       << ShkjKeys << "ltfid" << "L20291538" << "L20260000";
    // The packno values run the same way: P075520260000 + 81,999 gives P075520341999.
    QTest::newRow("self-selected packs") << int(HeavyLists::Packs) << 82000 << rows<RespGetUsrSlfSltPackSltInfo>()
                                         << PackKeys << "packno" << "P075520341999" << "P075520260000";
}

void tst_VornReplies::heavyUsersListsAreReadWhole()
{
    QFETCH(int, list);
    QFETCH(int, count);
    const QByteArray text = HeavyLists::reply(HeavyLists::List(list), count);
    // The bound grows by 20 for each whole MiB of text, on top of 64.
    KOV_RUN_ROW_IN_CHILD(64 + 20 * text.size() / (1024 * 1024));
    QFETCH(Rows, read);
    QFETCH(QStringList, keys);
    QFETCH(QString, key);
    QFETCH(QString, last);
    QFETCH(QString, first);

    // Index 0 is the last record and count - 1 the first, since the row map returns the latest
    // insertion first.
    const QString lack = ReplyTest::rowsLack(read(QString::fromUtf8(text)), keys, count, key,
                                             {{0, last}, {count - 1, first}});
    QVERIFY2(lack.isEmpty(), qPrintable(lack));
}

void tst_VornReplies::parameters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<QVariantMap>("params");

    // The member names have no quotes, and the readers still take code 1 and the parameter.
    QTest::newRow("one parameter") << "{rtnCode:1, rs:{ZxshPnumMaxSize:\"5000\"}}" << 1
                                   << QVariantMap{{"ZxshPnumMaxSize", "5000"}};
    // Every value becomes text: 30 gives "30" and null gives "null".
    QTest::newRow("numbers as texts") << R"({"rtnCode":1,"rs":{"heartBeatTime":30,"srvStatus":"1","x":null}})" << 1
                                      << QVariantMap{{"heartBeatTime", "30"}, {"srvStatus", "1"}, {"x", "null"}};
    QTest::newRow("top-level members are no parameters") << R"({"rtnCode":1,"srvStatus":"1"})" << 1 << QVariantMap{};
    // A refusal keeps its own code and yields no parameters.
    QTest::newRow("refusal") << R"({"rtnCode":-3,"rtnMemo":"签名错误"})" << -3 << QVariantMap{};
    QTest::newRow("not valid") << "<html></html>" << -10002 << QVariantMap{};
}

void tst_VornReplies::parameters()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(QVariantMap, params);

    // getRs() returns QMap<QString, QString>, so the expected QVariantMap is converted value by
    // value.
    QMap<QString, QString> expected;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        expected.insert(it.key(), it.value().toString());
    // Both parameter classes must give the same code and map for the same text.
    const RespGetHv2SysParam vorn2(text);
    QCOMPARE(vorn2.getRtnCode(), code);
    QCOMPARE(vorn2.getRs(), expected);
    const RespGetHvSysParam vorn(text);
    QCOMPARE(vorn.getRtnCode(), code);
    QCOMPARE(vorn.getRs(), expected);
}

// The second record lacks "memo": its row still has one, empty, so the rows do not shift and
// the store takes each record with its own values.
void tst_VornReplies::quickCheckRecordsReachTheRecordStore()
{
    const QString text = QStringLiteral(R"({"rtnCode":1,"rtnMemo":"","rsCount":2,"rs":[)"
        R"({"uqrycode":"Q1","detail":"a.txt","hmzs":100,"ltf_tj":"1,2","ltf_list":"x","forecast_tj":"3","forecast_list":"y","inserttime":"2024-01-01 10:00:00","finishtime":"2024-01-01 11:00:00","dealstatus":"2","ltfid":"L1","memo":"第一批"},)"
        R"({"uqrycode":"Q2","detail":"b.txt","hmzs":200,"ltf_tj":"4,5","ltf_list":"z","forecast_tj":"6","forecast_list":"w","inserttime":"2024-01-02 10:00:00","finishtime":"","dealstatus":"1","ltfid":"L2"}]})");
    const RespGetShkjInfo reply(text);
    QCOMPARE(reply.getRtnCode(), 1);
    const QMultiMap<QString, QString> rs = reply.getRs();
    // All 12 quick-check keys are present, each with one value per record, although the second
    // record has no memo.
    QCOMPARE(rs.uniqueKeys().size(), 12);
    for (const QString &key : rs.uniqueKeys())
        QCOMPARE(rs.values(key).size(), 2);
    // The second record's empty memo comes first because it was inserted last.
    QCOMPARE(rs.values("memo"), QList<QString>({"", "第一批"}));

    // A fresh database for this test, so the stored rows come only from this reply.
    DbTestFixture database;
    QVERIFY(database.isOpen());
    // The reply's row map goes straight to the store, which is expected to return 0 for these two
    // records.
    QCOMPARE(ShkjDB::updateShkjCheckInfos(rs, "alice"), 0);
    // Groups the stored rows by ltfid so each record's fields can be checked separately.
    const QMap<QString, QMap<QString, QString>> stored =
        SqlTest::rowsBy(ShkjDB::getShkjCheckInfos("alice"), "ltfid");
    QCOMPARE(stored.keys(), QStringList({"L1", "L2"}));
    QCOMPARE(stored["L1"]["uqrycode"], QString("Q1"));
    // The number 100 in the reply is stored as the text "100".
    QCOMPARE(stored["L1"]["hmzs"], QString("100"));
    QCOMPARE(stored["L1"]["memo"], QString("第一批"));
    QCOMPARE(stored["L1"]["dealstatus"], QString("2"));
    QCOMPARE(stored["L2"]["uqrycode"], QString("Q2"));
    QCOMPARE(stored["L2"]["hmzs"], QString("200"));
    // L2 stores an empty memo and not L1's, which shows the rows did not shift.
    QCOMPARE(stored["L2"]["memo"], QString(""));
    QCOMPARE(stored["L2"]["dealstatus"], QString("1"));
    QCOMPARE(stored["L2"]["inserttime"], QString("2024-01-02 10:00:00"));
}

QTEST_GUILESS_MAIN(tst_VornReplies)
#include "tst_VornReplies.moc"
