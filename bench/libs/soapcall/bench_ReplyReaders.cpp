// The readers of a service's answer text: the reply value, the reply classes that walk its
// records and parameters, the lists of a heavy user, alone and in whole calls, and the helpers
// of the arguments that carry files. Every row runs at the reply cap (the JSON text that a
// 64 MiB answer can hold) and at a quarter of it, some also at the size a must-hold figure
// names; each in a process of its own (BenchRows.h):
//   ./bench/bench_soapcall_ReplyReaders [part of a row name]

#include "BenchRows.h"

#include <HeavyLists.h>
#include <HostileBodies.h>
#include <SoapTestServer.h>

#include <abuse-client/RespGetCostInfo.h>
#include <abuse-client/RespGetFhymHt.h>
#include <abuse-client/WoolLink.h>
#include <numchk-client/NumChkLink.h>
#include <numchk-client/RespDlResultFile.h>
#include <numchk-client/RespGetCostInfo.h>
#include <numchk-client/RespGetFinishedInfo.h>
#include <numchk-client/RespGetUserInfo.h>
#include <soapcall/FileBase64.h>
#include <soapcall/PackPath.h>
#include <soapcall/RecordRowMap.h>
#include <soapcall/ReplyText.h>
#include <soapcall/ReplyValue.h>
#include <soapcall/SoapLimits.h>
#include <sso-client/RespGetSysParam.h>
#include <vorn-client/RespGetShkjInfo.h>
#include <vorn-client/RespGetUsrSlfSltPackSltInfo.h>
#include <vorn-client/VornLink2.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace BenchRows;
using HostileBodies::Body;

namespace {

const qint64 Cap = SoapLimits::DefaultReplyCap;

// The counts of items of itemBytes that fill the cap and a quarter of it, after extra counts.
QVector<qint64> capCounts(qint64 itemBytes, QVector<qint64> extra = {})
{
    return extra << Cap / 4 / itemBytes << Cap / itemBytes;
}

QString text(Body body, qint64 count)
{
    return QString::fromUtf8(HostileBodies::text(body, int(count)));
}

QString typeText(const ReplyValue &value)
{
    switch (value.type()) {
    case ReplyValue::Type::Object: return QStringLiteral("object of %1 members").arg(value.size());
    case ReplyValue::Type::Array: return QStringLiteral("array of %1 elements").arg(value.size());
    case ReplyValue::Type::Invalid: return QStringLiteral("refused");
    default: return QStringLiteral("one value");
    }
}

// ReplyValue::fromText on a shape.
Row valueRow(const QString &name, Body body, qint64 itemBytes, QVector<qint64> extra = {})
{
    return {name, capCounts(itemBytes, extra), [body](qint64 count) {
                const QString input = text(body, count);
                ReplyValue value;
                const qint64 ms = timeReader([&] { value = ReplyValue::fromText(input); });
                return Outcome{input.size(), ms, typeText(value)};
            }};
}

// ReplyValue::fromText on a text that make gives for a count.
Row madeValueRow(const QString &name, std::function<QString(qint64)> make, qint64 itemBytes)
{
    return {name, capCounts(itemBytes), [make](qint64 count) {
                const QString input = make(count);
                ReplyValue value;
                const qint64 ms = timeReader([&] { value = ReplyValue::fromText(input); });
                return Outcome{input.size(), ms, typeText(value)};
            }};
}

// An object of count names that qHash gives one value under every seed.
QString collidingNames(qint64 count)
{
    QString text = QStringLiteral("{");
    for (qint64 i = 0; i < count; ++i)
        text += HostileBodies::collidingName(int(i)) + QStringLiteral(":1,");
    return text + QLatin1Char('}');
}

// An array of count items.
QString arrayOf(const QString &item, qint64 count)
{
    return QLatin1Char('[') + QString(item + QLatin1Char(',')).repeated(int(count - 1)) + item + QLatin1Char(']');
}

// count ones in an array 190 deep.
QString deepOnes(qint64 count)
{
    return QString(190, QLatin1Char('[')) + arrayOf(QStringLiteral("1"), count) + QString(190, QLatin1Char(']'));
}

// A reply class on a text made of a shape.
template<typename Reply>
Row replyRow(const QString &name, std::function<QString(qint64)> make, qint64 itemBytes,
             QVector<qint64> extra = {})
{
    return {name, capCounts(itemBytes, extra), [make](qint64 count) {
                const QString input = make(count);
                int code = 0;
                const qint64 ms = timeReader([&] { code = Reply(input).getRtnCode(); });
                return Outcome{input.size(), ms, QStringLiteral("code %1").arg(code)};
            }};
}

template<typename Reply>
Row listRow(const QString &name, std::function<QString(qint64)> make, const QVector<qint64> &counts)
{
    return {name, counts, [make](qint64 count) {
                const QString input = make(count);
                int rows = 0;
                int code = 0;
                const qint64 ms = timeReader([&] {
                    const Reply reply(input);
                    rows = reply.getRs().size();
                    code = reply.getRtnCode();
                });
                return Outcome{input.size(), ms, QStringLiteral("code %1, %2 row-map entries").arg(code).arg(rows)};
            }};
}

QString listReply(const QString &rs)
{
    return QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"成功\",\"rsCount\":1,\"rs\":") + rs + QLatin1Char('}');
}

// The counts of records of a heavy user's list whose answer fills the cap, or a quarter of it,
// after extra counts.
QVector<qint64> listCounts(HeavyLists::List list, QVector<qint64> extra = {})
{
    // What the envelope of an answer adds to its reply text, at most.
    const qint64 envelope = 1024;
    return extra << HeavyLists::countWithin(list, Cap / 4 - envelope)
                 << HeavyLists::countWithin(list, Cap - envelope);
}

// A host's answer of a reply text, as plain as XML lets it be: the text escapes only "&" and
// "<", as a service writes it.
QByteArray answer(const QString &method, QByteArray text)
{
    text.replace('&', "&amp;").replace('<', "&lt;");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><n:"
           + method.toLatin1() + "Response xmlns:n=\"urn:x\"><return>" + text + "</return></n:" + method.toLatin1()
           + "Response></soap:Body></soap:Envelope>";
}

// A whole call of a heavy user's list: the answer from a local SOAP server (in this process,
// so that its copy of the answer counts too), its XML, its text and its records, through the
// service's facade and reply class. Says whether every record gave every field.
template<typename Reply>
Row wholeCallRow(HeavyLists::List list, const QString &method, const std::function<QString()> &call,
                 const QVector<qint64> &counts)
{
    const QString name = QStringLiteral("whole call: ") + QLatin1String(HeavyLists::name(list));
    return {name, counts, [list, method, call](qint64 count) {
                const int fields = Reply(QString::fromUtf8(HeavyLists::reply(list, 1))).getRs().size();
                SoapTestServer server;
                const QByteArray body = answer(method, HeavyLists::reply(list, int(count)));
                server.answerHttp(method, 200, "text/xml; charset=utf-8", body);
                // The clients call the service port, which the environment names.
                qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
                qputenv("KOV_WOOL_HOST", "127.0.0.1");
                int code = 0;
                int entries = 0;
                const qint64 ms = timeReader([&] {
                    const Reply reply(call());
                    code = reply.getRtnCode();
                    entries = reply.getRs().size();
                });
                const QString read = entries == count * fields
                                         ? QStringLiteral("every record of %1 fields").arg(fields)
                                         : QStringLiteral("%1 row-map entries").arg(entries);
                return Outcome{body.size(), ms, QStringLiteral("code %1, %2").arg(code).arg(read)};
            }};
}

QVector<Row> rows()
{
    using namespace HostileBodies;
    QVector<Row> rows;
    rows << valueRow(QStringLiteral("value: members"), ManyMembers, 13, {160000})
         << valueRow(QStringLiteral("value: one key repeated"), RepeatedKey, 6, {160000})
         << valueRow(QStringLiteral("value: numbers"), ManyNumbers, 6, {400000})
         << valueRow(QStringLiteral("value: records of two members"), ManyRecords, 16, {100000})
         << valueRow(QStringLiteral("value: realistic records"), RealisticRecords, 420, {5000})
         << valueRow(QStringLiteral("value: long run of digits"), LongNumber, 1)
         << valueRow(QStringLiteral("value: long word"), LongWord, 1)
         // The array of the most values a byte of text: 20 bytes of the document a value.
         << madeValueRow(QStringLiteral("value: one-digit numbers"),
                         [](qint64 count) { return arrayOf(QStringLiteral("1"), count); }, 2);

    // Names that a reader would compare again and again: one long name of escapes, then a
    // short name (decoded for each comparison); one name of escaped line ends that stands for
    // a letter, then the letter (decoded for each repeat that finds it); names of one qHash
    // (each compared with every other). The first two take half of the count's bytes each.
    rows << madeValueRow(QStringLiteral("names: long escaped name, then a short name repeated"),
                         [](qint64 count) {
                             return QStringLiteral("{\"") + QStringLiteral("\\u0062").repeated(int(count / 2))
                                    + QStringLiteral("\":0") + QStringLiteral(",\"a\":1").repeated(int(count / 2))
                                    + QLatin1Char('}');
                         },
                         6)
         << madeValueRow(QStringLiteral("names: name of escaped line ends, then its letter repeated"),
                         [](qint64 count) {
                             return QStringLiteral("{\"") + QStringLiteral("\\\n").repeated(int(count * 3 / 2))
                                    + QStringLiteral("a\":0") + QStringLiteral(",\"a\":1").repeated(int(count / 2))
                                    + QLatin1Char('}');
                         },
                         6)
         << madeValueRow(QStringLiteral("names: names of one qHash"), collidingNames, 23);

    rows << replyRow<numchk::RespGetUserInfo>(
        QStringLiteral("ToNumber: digits and a letter"),
        [](qint64 count) { return text(DigitsThenLetter, count); }, 1);

    // Arrays where a reply class reads a number or a text: "rtnCode" as a number, "rtnMemo" as
    // a text (the text of an array of empty objects is 5.3 characters a character of it), a
    // record's field into the row map.
    rows << replyRow<numchk::RespGetUserInfo>(
                QStringLiteral("ToNumber: array of ones"),
                [](qint64 count) {
                    return QStringLiteral("{\"rtnCode\":") + arrayOf(QStringLiteral("1"), count) + '}';
                },
                2)
         << replyRow<numchk::RespGetUserInfo>(
                QStringLiteral("ToNumber: ones 190 deep"),
                [](qint64 count) { return QStringLiteral("{\"rtnCode\":") + deepOnes(count) + '}'; }, 2)
         << replyRow<numchk::RespGetUserInfo>(
                QStringLiteral("ToNumber: array of empty objects"),
                [](qint64 count) {
                    return QStringLiteral("{\"rtnCode\":") + arrayOf(QStringLiteral("{}"), count) + '}';
                },
                3)
         << replyRow<numchk::RespGetUserInfo>(
                QStringLiteral("ToString: ones 190 deep"),
                [](qint64 count) { return QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":") + deepOnes(count) + '}'; },
                2)
         << replyRow<numchk::RespGetUserInfo>(
                QStringLiteral("ToString: array of empty objects"),
                [](qint64 count) {
                    return QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":") + arrayOf(QStringLiteral("{}"), count) + '}';
                },
                3)
         << listRow<vorn::RespGetShkjInfo>(
                QStringLiteral("RecordRowMap: a field of an array of ones"),
                [](qint64 count) {
                    return listReply(QStringLiteral("[{\"detail\":") + arrayOf(QStringLiteral("1"), count)
                                     + QStringLiteral("}]"));
                },
                capCounts(2));

    // The number check's finished batches: every member a record (RecordRowMap). Every record
    // puts each of the 17 fields into the row map, whatever it holds, so a 13-byte member
    // becomes 17 entries; the members row runs also at the most records that a list of these
    // fields holds (RecordRowMap::maxRecords), a list of more is refused.
    const QStringList finishedFields = {
        "serialnum", "batchid", "batchtype", "detail", "resulttj", "usercode", "submittime",
        "finishtime", "settlefee", "giftfee", "numcount", "dlcount", "finishcount", "optstatus",
        "ispass", "isdeliver", "delivertime",
    };
    rows << listRow<numchk::RespGetFinishedInfo>(
                QStringLiteral("RecordRowMap: realistic records"),
                [](qint64 count) { return text(RealisticRecords, count); }, capCounts(420, {5000}))
         << listRow<numchk::RespGetFinishedInfo>(
                QStringLiteral("RecordRowMap: members"),
                [](qint64 count) { return text(ManyMembers, count); },
                capCounts(13, {RecordRowMap::maxRecords(finishedFields)}))
         // The workbench service's lists: an array under "rs", 12 fields, also at the most
         // records of these fields (the shape adds an empty record at its end).
         << listRow<vorn::RespGetShkjInfo>(
                QStringLiteral("ReplyRecords: records of two members"),
                [](qint64 count) { return listReply(text(ManyRecords, count)); },
                capCounts(16, {RecordRowMap::maxRecords({"uqrycode", "detail", "hmzs", "ltf_tj", "ltf_list",
                                                         "forecast_tj", "forecast_list", "inserttime",
                                                         "finishtime", "dealstatus", "ltfid", "memo"})
                               - 1}))
         // The anti-abuse service's lists: records with an id, the others skipped.
         << listRow<wool::RespGetCostInfo>(
                QStringLiteral("RsRows: records of two members"),
                [](qint64 count) { return listReply(text(ManyRecords, count)); }, capCounts(16, {100000}));

    // The lists of a heavy user, read by their reply classes: at the counts past which the
    // reader before this one refused them, and at the cap.
    const auto heavy = [](HeavyLists::List list) {
        return [list](qint64 count) { return QString::fromUtf8(HeavyLists::reply(list, int(count))); };
    };
    using HeavyLists::List;
    rows << listRow<wool::RespGetFhymHt>(QStringLiteral("list: anti-abuse finished tasks"),
                                         heavy(List::AbuseFinished), listCounts(List::AbuseFinished, {18637}))
         << listRow<numchk::RespGetCostInfo>(QStringLiteral("list: number-check fee records"),
                                             heavy(List::NumberCheckFees),
                                             listCounts(List::NumberCheckFees, {31539}))
         << listRow<numchk::RespGetFinishedInfo>(
                QStringLiteral("list: number-check finished batches with four members more"),
                heavy(List::NumberCheckFinished), listCounts(List::NumberCheckFinished, {20000}))
         << listRow<vorn::RespGetShkjInfo>(QStringLiteral("list: quick-check tasks"), heavy(List::QuickCheckTasks),
                                           listCounts(List::QuickCheckTasks, {31539}))
         << listRow<vorn::RespGetUsrSlfSltPackSltInfo>(QStringLiteral("list: self-selected packs"),
                                                       heavy(List::Packs), listCounts(List::Packs, {82000}));

    rows << replyRow<sso::RespGetSysParam>(
                QStringLiteral("ReplyParams: members"),
                [](qint64 count) { return QStringLiteral("{\"rtnCode\":1,") + text(ManyMembers, count).mid(1); },
                13, {160000})
         << replyRow<numchk::RespGetUserInfo>(
                QStringLiteral("user record: members"),
                [](qint64 count) {
                    return QStringLiteral("{\"rtnCode\":1,\"userInfo\":") + text(ManyMembers, count) + '}';
                },
                13);

    // A result file: its Base64 text in the reply, decoded as the finished tabs save it.
    rows << Row{QStringLiteral("result file: Base64 content"), capCounts(4), [](qint64 count) {
                    const QString input = QStringLiteral("{\"rtnCode\":1,\"fileName\":\"r.zip\",\"fileContent\":\"")
                                          + QString::fromLatin1(QByteArray(int(count) * 3, 'x').toBase64())
                                          + QStringLiteral("\"}");
                    qint64 decoded = 0;
                    const qint64 ms = timeReader([&] {
                        const numchk::RespDlResultFile reply(input);
                        decoded = QByteArray::fromBase64(reply.getFileContent().toLatin1()).size();
                    });
                    return Outcome{input.size(), ms, QStringLiteral("%1 bytes decoded").arg(decoded)};
                }};

    // The helpers of the arguments: a pack's path and a file's Base64 text.
    rows << Row{QStringLiteral("PackPath: long name"), capCounts(1), [](qint64 count) {
                    const QString path = QStringLiteral("/tmp/") + QString(int(count), QLatin1Char('a'))
                                         + QStringLiteral(".k_3_0002_d41d8cd98f00b204e9800998ecf8427e");
                    QString number;
                    const qint64 ms = timeReader([&] { number = PackPath(path).number(); });
                    return Outcome{path.size(), ms, QStringLiteral("number ") + number};
                }}
         << Row{QStringLiteral("FileBase64: file"), {Cap / 4 / 4 * 3, Cap / 4 * 3}, [](qint64 count) {
                    QTemporaryDir folder;
                    const QString path = folder.filePath(QStringLiteral("pack"));
                    QFile file(path);
                    file.open(QIODevice::WriteOnly);
                    file.write(QByteArray(int(count), 'x'));
                    file.close();
                    qint64 size = 0;
                    const qint64 ms = timeReader([&] { size = FileBase64::encode(path).size(); });
                    return Outcome{count, ms, QStringLiteral("%1 characters").arg(size)};
                }};

    // Whole calls of a heavy user's lists: the answer over the network, its XML, its text and
    // its records.
    rows << wholeCallRow<wool::RespGetFhymHt>(
                List::AbuseFinished, QStringLiteral("GetfhymHt"),
                [] { return wool::WoolLink().GetfhymHt(3, QStringLiteral("h")); },
                listCounts(List::AbuseFinished, {20000, 80000}))
         << wholeCallRow<numchk::RespGetCostInfo>(
                List::NumberCheckFees, QStringLiteral("GetCostInfo"),
                [] {
                    return numchk::NumChkLink(QStringLiteral("127.0.0.1"), QStringLiteral("86"))
                        .getCostInfo(QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31"), QStringLiteral("h"));
                },
                listCounts(List::NumberCheckFees, {40000}))
         << wholeCallRow<numchk::RespGetFinishedInfo>(
                List::NumberCheckFinished, QStringLiteral("GetFinishedInfo"),
                [] {
                    return numchk::NumChkLink(QStringLiteral("127.0.0.1"), QStringLiteral("86"))
                        .getFinishedInfo(3, QStringLiteral("h"));
                },
                listCounts(List::NumberCheckFinished, {20000}))
         << wholeCallRow<vorn::RespGetShkjInfo>(
                List::QuickCheckTasks, QStringLiteral("GetShkjInfo"),
                [] {
                    return vorn::VornLink2(QStringLiteral("127.0.0.1"), QStringLiteral("86"))
                        .getShkjInfo(QStringLiteral("3"), QStringLiteral("h"), QStringLiteral("hv-1"));
                },
                listCounts(List::QuickCheckTasks, {31539}))
         << wholeCallRow<vorn::RespGetUsrSlfSltPackSltInfo>(
                List::Packs, QStringLiteral("GetUsrSlfSltPackSltInfo"),
                [] {
                    return vorn::VornLink2(QStringLiteral("127.0.0.1"), QStringLiteral("86"))
                        .getUsrSlfSltPackSltInfo(QStringLiteral("h"));
                },
                listCounts(List::Packs, {82000}));
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return BenchRows::run(rows());
}
