// The readers of a service's answer text: the reply value, the reply classes that walk its
// records and parameters, and the helpers of the arguments that carry files. Every row runs at
// the reply cap (the JSON text that a 64 MiB answer can hold) and at a quarter of it, some
// also at the size a must-hold figure names; each in a process of its own (BenchRows.h):
//   ./bench/bench_soapcall_ReplyReaders [part of a row name]

#include "BenchRows.h"

#include <HostileBodies.h>
#include <SoapTestServer.h>

#include <abuse-client/RespGetCostInfo.h>
#include <numchk-client/NumChkLink.h>
#include <numchk-client/RespDlResultFile.h>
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

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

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
    case ReplyValue::Type::Object: return QStringLiteral("object of %1 members").arg(value.members().size());
    case ReplyValue::Type::Array: return QStringLiteral("array of %1 elements").arg(value.elements().size());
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
                const qint64 ms = timeReader([&] { rows = Reply(input).getRs().size(); });
                return Outcome{input.size(), ms, QStringLiteral("%1 row-map entries").arg(rows)};
            }};
}

QString listReply(const QString &rs)
{
    return QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"成功\",\"rsCount\":1,\"rs\":") + rs + QLatin1Char('}');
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
         << valueRow(QStringLiteral("value: long word"), LongWord, 1);

    rows << replyRow<numchk::RespGetUserInfo>(
        QStringLiteral("ToNumber: digits and a letter"),
        [](qint64 count) { return text(DigitsThenLetter, count); }, 1);

    // The number check's finished batches: every member a record (RecordRowMap). Every record
    // puts each of the 17 fields into the row map, whatever it holds, so a 13-byte member
    // becomes 17 entries; the members row runs also at the most records whose map fits.
    rows << listRow<numchk::RespGetFinishedInfo>(
                QStringLiteral("RecordRowMap: realistic records"),
                [](qint64 count) { return text(RealisticRecords, count); }, capCounts(420, {5000}))
         << listRow<numchk::RespGetFinishedInfo>(
                QStringLiteral("RecordRowMap: members"),
                [](qint64 count) { return text(ManyMembers, count); },
                capCounts(13, {RecordRowMap::MaxEntries / 17}))
         // The workbench service's lists: an array under "rs", 12 fields, also at the most
         // records whose map fits (the shape adds an empty record at its end).
         << listRow<vorn::RespGetShkjInfo>(
                QStringLiteral("ReplyRecords: records of two members"),
                [](qint64 count) { return listReply(text(ManyRecords, count)); },
                capCounts(16, {RecordRowMap::MaxEntries / 12 - 1}))
         // The anti-abuse service's lists: records with an id, the others skipped.
         << listRow<wool::RespGetCostInfo>(
                QStringLiteral("RsRows: records of two members"),
                [](qint64 count) { return listReply(text(ManyRecords, count)); }, capCounts(16, {100000}));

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

    // A whole call of a list: the answer over the network, its XML, its text and its records.
    rows << Row{QStringLiteral("whole call: realistic records"), {5000}, [](qint64 count) {
                    SoapTestServer server;
                    const QString input = text(RealisticRecords, count);
                    server.answerReturn(QStringLiteral("GetFinishedInfo"), input);
                    // The clients call the service port, which the environment names.
                    qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
                    numchk::NumChkLink link(QStringLiteral("127.0.0.1"), QStringLiteral("86"));
                    int entries = 0;
                    const qint64 ms = timeReader([&] {
                        entries = numchk::RespGetFinishedInfo(link.getFinishedInfo(7, QStringLiteral("h")))
                                      .getRs()
                                      .size();
                    });
                    return Outcome{input.size(), ms, QStringLiteral("%1 row-map entries").arg(entries)};
                }};
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return BenchRows::run(rows());
}
