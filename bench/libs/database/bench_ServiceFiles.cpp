// The reader of the comma-separated files the services send (segment, dynamic segment,
// recommendation and pack statistics files), on files of one shape at its 64 MiB limit and at a
// quarter of it, each in a process of its own (BenchRows.h):
//   ./bench/bench_database_ServiceFiles [part of a row name]

#include "BenchRows.h"

#include <HostileBodies.h>

#include <database/CsvColumnReader_p.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>

using namespace BenchRows;

namespace {

const qint64 Cap = CsvColumnReader::MaxFileSize;

// Segment lines as the base segment file has them, in GBK, up to bytes.
QByteArray segmentFile(qint64 bytes)
{
    const QByteArray line = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral(",广东,深圳,0755\r\n"));
    QByteArray file;
    file.reserve(int(bytes));
    for (int segment = 1300000; file.size() + 7 + line.size() <= bytes; ++segment)
        file += QByteArray::number(segment) + line;
    return file;
}

// Reads a file of the given content with a reader of fieldCount fields.
Row fileRow(const QString &name, std::function<QByteArray(qint64)> make, int fieldCount,
            CsvColumnReader::Duplicates duplicates, CsvColumnReader::Keys keys)
{
    return {name, {Cap / 4, Cap}, [=](qint64 bytes) {
                QTemporaryDir folder;
                const QString path = folder.filePath(QStringLiteral("service.csv"));
                {
                    QFile file(path);
                    file.open(QIODevice::WriteOnly);
                    file.write(make(bytes).left(int(bytes)));
                }
                CsvColumnReader reader(fieldCount, duplicates, keys);
                const qint64 ms = timeReader([&] { reader.read(path); });
                return Outcome{QFileInfo(path).size(), ms,
                               QStringLiteral("%1 rows, %2 lines skipped")
                                   .arg(reader.rowCount())
                                   .arg(reader.skippedLineCount())};
            }};
}

QVector<Row> rows()
{
    using namespace HostileBodies;
    const auto shape = [](Body body, qint64 itemBytes) {
        return [=](qint64 bytes) { return text(body, int(bytes / itemBytes)); };
    };
    return {
        fileRow(QStringLiteral("segment file"), segmentFile, 4, CsvColumnReader::LastLineWins,
                CsvColumnReader::SegmentKey),
        fileRow(QStringLiteral("line of commas"), shape(ManyCommas, 1), 11, CsvColumnReader::KeepAll,
                CsvColumnReader::AnyKey),
        fileRow(QStringLiteral("one long word"), shape(LongWord, 1), 3, CsvColumnReader::LastLineWins,
                CsvColumnReader::AnyKey),
        // Every line a row of its own: four texts held per 9 bytes of the file.
        fileRow(QStringLiteral("many short lines, all kept"), shape(ManyLines, 9), 4, CsvColumnReader::KeepAll,
                CsvColumnReader::AnyKey),
        fileRow(QStringLiteral("many short lines, one key"), shape(ManyLines, 9), 4,
                CsvColumnReader::LastLineWins, CsvColumnReader::AnyKey),
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return BenchRows::run(rows());
}
