// The reader of the comma-separated files the services send (segment, dynamic segment,
// recommendation and pack statistics files), on files of one shape at its 64 MiB limit and at a
// quarter of it, each in a process of its own (BenchRows.h); and the loaders that read such a
// file into a private copy of the databases, on short lines and on every segment of the mobile
// numbering plan:
//   ./bench/bench_database_ServiceFiles [part of a row name]

#include "BenchRows.h"

#include <DbTestFixture.h>
#include <HostileBodies.h>

#include <database/CsvColumnReader_p.h>
#include <database/KOVDataBase.h>
#include <database/ZxshDB.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextCodec>

using namespace BenchRows;

namespace {

const qint64 Cap = CsvColumnReader::MaxFileSize;
// Every 7-digit segment of the mobile prefixes, 1300000 to 1999999.
const int PlanSegments = 700000;

QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// Segment lines as the base segment file has them, in GBK, up to bytes.
QByteArray segmentFile(qint64 bytes)
{
    const QByteArray line = gbk(QStringLiteral(",广东,深圳,0755\r\n"));
    QByteArray file;
    file.reserve(int(bytes));
    for (int segment = 1300000; file.size() + 7 + line.size() <= bytes; ++segment)
        file += QByteArray::number(segment) + line;
    return file;
}

// A line of each segment of the plan, its fields after the segment given by fields(segment);
// neighbouring segments share their region in runs of a hundred, as they are allotted.
QByteArray planFile(const std::function<QString(int segment, const QString &region)> &fields)
{
    const QStringList regions = {QStringLiteral("广东,深圳,0755"), QStringLiteral("北京,北京,010"),
                                 QStringLiteral("内蒙古,呼和浩特,0471"), QStringLiteral("江苏,南京,025"),
                                 QStringLiteral("黑龙江,齐齐哈尔,0452")};
    QByteArray file;
    for (int segment = 1300000; segment < 1300000 + PlanSegments; ++segment) {
        const QString region = regions.at(segment / 100 % regions.size());
        file += gbk(QString::number(segment) + QLatin1Char(',') + fields(segment, region) + QStringLiteral("\r\n"));
    }
    return file;
}

// Lines of fieldCount empty fields: the shortest lines a reader of that many fields keeps.
QByteArray emptyFields(int fieldCount, qint64 bytes)
{
    return QByteArray(fieldCount - 1, ',').append('\n').repeated(int(bytes / fieldCount));
}

QString writeFile(const QTemporaryDir &folder, const QByteArray &content)
{
    const QString path = folder.filePath(QStringLiteral("service.csv"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// Reads a file of the given content with a reader of fieldCount fields, at the sizes given
// (none: the file has a size of its own).
Row fileRow(const QString &name, std::function<QByteArray(qint64)> make, int fieldCount,
            CsvColumnReader::Duplicates duplicates, CsvColumnReader::Keys keys,
            const QVector<qint64> &sizes = {Cap / 4, Cap})
{
    return {name, sizes, [=](qint64 bytes) {
                QTemporaryDir folder;
                const QByteArray content = make(bytes);
                const QString path = writeFile(folder, bytes > 0 ? content.left(int(bytes)) : content);
                CsvColumnReader reader(fieldCount, duplicates, keys);
                const qint64 ms = timeReader([&] { reader.read(path); });
                return Outcome{QFileInfo(path).size(), ms,
                               QStringLiteral("%1 rows, %2 lines skipped")
                                   .arg(reader.rowCount())
                                   .arg(reader.skippedLineCount())};
            }};
}

// Loads a file of the given content into a private copy of the databases and counts the rows
// of table afterwards; says whether the load stored the file or refused it.
Row loaderRow(const QString &name, const QVector<qint64> &sizes, std::function<QByteArray(qint64)> make,
              std::function<bool(const QString &path)> load, const QString &table)
{
    return {name, sizes, [=](qint64 bytes) {
                DbTestFixture fixture;
                QTemporaryDir folder;
                const QString path = writeFile(folder, make(bytes));
                const qint64 size = QFileInfo(path).size();
                bool stored = false;
                const qint64 ms = timeReader([&] { stored = load(path); });
                QSqlQuery count(QSqlDatabase::database());
                count.exec(QStringLiteral("select count(*) from ") + table);
                count.next();
                return Outcome{size, ms,
                               QStringLiteral("%1, %2 rows in %3")
                                   .arg(stored ? QStringLiteral("stored") : QStringLiteral("refused"))
                                   .arg(count.value(0).toLongLong())
                                   .arg(table)};
            }};
}

QVector<Row> rows()
{
    using namespace HostileBodies;
    const auto shape = [](Body body, qint64 itemBytes) {
        return [=](qint64 bytes) { return text(body, int(bytes / itemBytes)); };
    };
    const auto empty = [](int fieldCount) { return [=](qint64 bytes) { return emptyFields(fieldCount, bytes); }; };
    const auto recommendations = [](qint64) {
        return planFile([](int segment, const QString &region) {
            return region + QStringLiteral(",%1,%2,15,12,300,%3,3").arg(segment % 97).arg(segment % 89).arg(segment % 83);
        });
    };
    const auto segments = [](qint64) {
        return planFile([](int, const QString &region) { return region; });
    };
    const auto loadRecommendations = [](const QString &path) { return KOVDataBase::updateSegRecInfo(path); };
    const auto loadPacks = [](const QString &path) { return ZxshDB::updatePackRealPnum(QString(), QString(), path); };
    const auto loadSegments = [](const QString &path) {
        return KOVDataBase::updateBaseSegInfo(QStringLiteral("bench"), path);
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
        // Eleven empty fields a line, every line kept: the recommendation file's reading.
        fileRow(QStringLiteral("lines of empty fields, all kept"), empty(11), 11, CsvColumnReader::KeepAll,
                CsvColumnReader::AnyKey),
        fileRow(QStringLiteral("recommendation file of every segment of the plan"), recommendations, 11,
                CsvColumnReader::KeepAll, CsvColumnReader::AnyKey, {}),
        loaderRow(QStringLiteral("recommendation sync: lines of empty fields"), {Cap / 4, Cap}, empty(11),
                  loadRecommendations, QStringLiteral("SEG_rec")),
        loaderRow(QStringLiteral("recommendation sync: every segment of the plan"), {}, recommendations,
                  loadRecommendations, QStringLiteral("SEG_rec")),
        loaderRow(QStringLiteral("pack statistics: lines of empty fields"), {Cap / 4, Cap}, empty(5), loadPacks,
                  QStringLiteral("Pack_RealNum_tmp")),
        loaderRow(QStringLiteral("segment install: every segment of the plan"), {}, segments, loadSegments,
                  QStringLiteral("num.mseg")),
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return BenchRows::run(rows());
}
