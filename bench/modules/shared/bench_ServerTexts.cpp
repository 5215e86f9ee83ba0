// What the service modules make of a server's texts: a download's file name, the records of a
// list filled into a table, the counts of an upload's answer. Each input at the reply cap (a
// text that a 64 MiB answer can hold) and at a quarter of it, each in a process of its own
// (BenchRows.h):
//   QT_QPA_PLATFORM=offscreen ./bench/bench_shared_ServerTexts [part of a row name]

#include "BenchRows.h"

#include <HostileBodies.h>

#include <database/RowMapReader.h>
#include <shared/common/BatchFolder.h>
#include <shared/common/TaskTable.h>
#include <shared/quickcheck/DialogSubmitResponseDetail.h>
#include <soapcall/SoapLimits.h>

#include <QApplication>
#include <QLabel>

using namespace BenchRows;

namespace {

const qint64 Cap = SoapLimits::DefaultReplyCap;

Row nameRow(const QString &name, std::function<QString(qint64)> make)
{
    return {name, {Cap / 4, Cap}, [make](qint64 count) {
                const QString outside = make(count);
                QString file;
                const qint64 ms = timeReader([&] { file = BatchFolder::fileName(QStringLiteral("S1"), outside, QStringLiteral(".zip")); });
                return Outcome{outside.size(), ms, QStringLiteral("name of %1 characters").arg(file.size())};
            }};
}

QVector<Row> rows()
{
    using namespace HostileBodies;
    QVector<Row> rows;
    rows << nameRow(QStringLiteral("download name: path separators"),
                    [](qint64 count) { return QString::fromLatin1(text(ManySeparators, int(count))) + QStringLiteral("r.zip"); })
         << nameRow(QStringLiteral("download name: one word"),
                    [](qint64 count) { return QString(int(count), QLatin1Char('w')); });

    // A list reply's records of 16 bytes each, three fields, filled row by row.
    rows << Row{QStringLiteral("table fill: records of a row map"), {100000, Cap / 4 / 16, Cap / 16},
                [](qint64 count) {
                    QMultiMap<QString, QString> map;
                    for (int i = 0; i < count; ++i) {
                        map.insert(QStringLiteral("a"), QStringLiteral("12"));
                        map.insert(QStringLiteral("b"), QStringLiteral("34"));
                        map.insert(QStringLiteral("c"), QString());
                    }
                    const QStringList keys{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
                    int filled = 0;
                    const qint64 ms = timeReader([&] {
                        const RowMapReader reader(map);
                        for (int i = 0; i < reader.rowCount(); ++i)
                            filled += TaskTable::record(reader, keys, i).size();
                    });
                    return Outcome{count * 16, ms, QStringLiteral("%1 cells").arg(filled)};
                }};

    rows << Row{QStringLiteral("upload answer: digit runs"), {Cap / 4 / 2, Cap / 2}, [](qint64 count) {
                    const QString answer = QStringLiteral("[2026-12-12 10:00:00] 提交成功\r\n")
                                           + QString::fromLatin1(text(ManyDigitRuns, int(count)));
                    quickcheck::DialogSubmitResponseDetail dialog;
                    const qint64 ms = timeReader([&] { dialog.setResponse(answer); });
                    return Outcome{answer.size(), ms,
                                   QStringLiteral("valid count ")
                                       + dialog.findChild<QLabel *>(QStringLiteral("labelTotalValid"))->text()};
                }};
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return BenchRows::run(rows());
}
