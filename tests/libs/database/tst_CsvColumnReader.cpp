/*
 * Tests CsvColumnReader, which reads a comma-separated file into one value list per field for a
 * fixed field count. Options cover the duplicates policy (keep every line, or let the last line
 * for a key win), the kind of key and a row limit. Helpers write content to a file in a temporary
 * folder and build lines numbered by segment. The hostile-body rows come from HostileBodies and
 * each runs in a child process through KOV_RUN_ROW_IN_CHILD. The other slots turn the returned
 * columns back into rows and check that files past the planned row count are refused with no rows.
 */
#include <database/CsvColumnReader_p.h>

#include <ChildRow.h>
#include <HostileBodies.h>

#include <QTemporaryDir>
#include <QtTest>

using namespace HostileBodies;

namespace {

// An empty path comes back if the file cannot be opened or is written short, so the reader's read
// of it fails the test.
QString writeFile(const QTemporaryDir &folder, const QByteArray &content)
{
    QFile file(folder.filePath("service.csv"));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return file.fileName();
}

// Lines of the segments first to last, each followed by fields.
QByteArray segmentLines(int first, int last, const QByteArray &fields)
{
    // segmentLines(1, 2, ",a") gives "1,a\n2,a\n", counting both ends inclusive.
    QByteArray lines;
    for (int segment = first; segment <= last; ++segment)
        lines += QByteArray::number(segment) + fields + '\n';
    return lines;
}

} // namespace

// Service files of a few megabytes of one shape, each read in a child process within a memory
// bound: a reader that splits a whole line of commas into fields, or keeps a value per empty
// field, holds far more than the file.
class tst_CsvColumnReader : public QObject
{
    Q_OBJECT

private slots:
    void hostileFilesAreReadInOnePass_data();
    void hostileFilesAreReadInOnePass();
    void emptyFieldsCostNoValueEach();
    void rowsKeepTheirFields_data();
    void rowsKeepTheirFields();
    void filesOfMoreSegmentsThanThePlanAreRefused_data();
    void filesOfMoreSegmentsThanThePlanAreRefused();
};

void tst_CsvColumnReader::hostileFilesAreReadInOnePass_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("skipped");
    // Supplies the body column, fetched below as an int and turned back into a Body.
    addColumn();
    addRows(QString(), {ManyCommas}, 16 * 1024 * 1024, 11, 1, 0);
    // One key on every line: the last line wins.
    addRows(QString(), {ManyLines}, 2000000, 4, 1, 0);
    addRows(QString(), {LongWord}, 16 * 1024 * 1024, 3, 0, 1);
}

void tst_CsvColumnReader::hostileFilesAreReadInOnePass()
{
    KOV_RUN_ROW_IN_CHILD(150);
    QFETCH(int, count);
    QFETCH(int, fields);
    QFETCH(int, rows);
    QFETCH(int, skipped);
    QFETCH(int, body);

    QTemporaryDir folder;
    QFile file(folder.filePath("service.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The hostile text is generated from the row's body kind and count before the reader opens it.
    file.write(text(Body(body), count));
    file.close();

    // Last line wins, so repeated keys collapse into one row.
    CsvColumnReader reader(fields, CsvColumnReader::LastLineWins);
    QVERIFY(reader.read(file.fileName()));
    QCOMPARE(reader.rowCount(), rows);
    QCOMPARE(reader.skippedLineCount(), skipped);
    // Every line is accepted though only one row is left, and that row's fourth field holds the
    // last line's value.
    if (body == ManyLines) {
        QCOMPARE(reader.acceptedLineCount(), count);
        QCOMPARE(reader.columns(0, 1).at(3).first().toString(), QString("45"));
    }
}

// Eleven empty fields a line, every line kept, as the recommendation file is read: 572,000 rows
// of six million empty fields.
void tst_CsvColumnReader::emptyFieldsCostNoValueEach()
{
    KOV_RUN_ROW_IN_CHILD(100);
    QTemporaryDir folder;
    // About 6 MiB of 11-byte lines: 6,291,456 / 11 gives 571,950 lines.
    const int lines = 6 * 1024 * 1024 / 11;
    const QString path = writeFile(folder, QByteArray(",,,,,,,,,,\n").repeated(lines));
    CsvColumnReader reader(11);
    QVERIFY(reader.read(path));
    QCOMPARE(reader.rowCount(), lines);
    // Asking for one row from the last one gives 11 lists, one per field, each holding a single
    // value.
    const QList<QVariantList> last = reader.columns(lines - 1, 1);
    QCOMPARE(last.size(), 11);
    // An empty field reads back as an empty string.
    QCOMPARE(last.at(10), QVariantList{QString()});
}

void tst_CsvColumnReader::rowsKeepTheirFields_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("first");
    // The rows from first on, their fields joined by "|".
    QTest::addColumn<QStringList>("rows");

    // Fields 4 and 5 of the first line are dropped; the second line fills exactly three.
    QTest::newRow("fields past the count ignored")
        << QByteArray("1,2,3,4,5\n6,7,8\n") << 3 << int(CsvColumnReader::KeepAll) << 0
        << QStringList{"1|2|3", "6|7|8"};
    // CR LF endings are removed, and every empty field still takes its place in the row.
    QTest::newRow("empty fields kept") << QByteArray(",,\r\na,,\r\n,,b\r\n") << 3
                                       << int(CsvColumnReader::KeepAll) << 0 << QStringList{"||", "a||", "||b"};
    // Reading from row 2 returns only c and d, though the row count is still four.
    QTest::newRow("part from the middle") << QByteArray("a,1\nb,2\nc,3\nd,4\n") << 2
                                          << int(CsvColumnReader::KeepAll) << 2 << QStringList{"c|3", "d|4"};
    // The replaced key keeps its first position while taking the new line's fields, whether they
    // are longer here or shorter in the next row.
    QTest::newRow("a longer line replaces a key's fields")
        << QByteArray("1300000,a,b\n1300001,c,d\n1300000,eeee,ffff\n") << 3
        << int(CsvColumnReader::LastLineWins) << 0 << QStringList{"1300000|eeee|ffff", "1300001|c|d"};
    // The trailing empty field replaces "bbbb" with an empty value.
    QTest::newRow("a shorter line replaces a key's fields")
        << QByteArray("1300000,aaaa,bbbb\n1300001,c,d\n1300000,e,\n") << 3
        << int(CsvColumnReader::LastLineWins) << 0 << QStringList{"1300000|e|", "1300001|c|d"};
    // k stays first and ends with its last value, 4, after two replacements.
    QTest::newRow("a key replaced again")
        << QByteArray("k,1\nk,22\nj,3\nk,4\n") << 2 << int(CsvColumnReader::LastLineWins) << 0
        << QStringList{"k|4", "j|3"};
}

void tst_CsvColumnReader::rowsKeepTheirFields()
{
    QFETCH(QByteArray, file);
    QFETCH(int, fields);
    QFETCH(int, duplicates);
    QFETCH(int, first);
    QFETCH(QStringList, rows);

    QTemporaryDir folder;
    CsvColumnReader reader(fields, CsvColumnReader::Duplicates(duplicates));
    QVERIFY(reader.read(writeFile(folder, file)));
    // The rows column lists everything from first to the end, so the total is first plus its size.
    QCOMPARE(reader.rowCount(), first + rows.size());
    const QList<QVariantList> columns = reader.columns(first, rows.size());
    QCOMPARE(columns.size(), fields);
    QStringList read;
    // Puts the per-field lists back into rows, with each row's values joined by "|".
    for (int row = 0; row < rows.size(); ++row) {
        QStringList values;
        for (const QVariantList &column : columns)
            values << column.at(row).toString();
        read << values.join('|');
    }
    QCOMPARE(read, rows);
}

void tst_CsvColumnReader::filesOfMoreSegmentsThanThePlanAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<int>("rows"); // -1: refused

    const int plan = CsvColumnReader::MaxSegmentRows;
    const int keepAll = CsvColumnReader::KeepAll;
    const int lastLineWins = CsvColumnReader::LastLineWins;
    const int segmentKey = CsvColumnReader::SegmentKey;
    const int anyKey = CsvColumnReader::AnyKey;
    // Each line is a distinct segment, so the row count equals the plan only when the range spans
    // exactly plan segments.
    QTest::newRow("every segment of the plan")
        << segmentLines(1300000, 1999999, ",a,b,0755") << 4 << lastLineWins << segmentKey << plan << plan;
    QTest::newRow("one segment more")
        << segmentLines(1300000, 2000000, ",a,b,0755") << 4 << lastLineWins << segmentKey << plan << -1;
    // plan+1 lines of one key collapse to one row, so line count alone does not refuse.
    QTest::newRow("one segment on more lines")
        << QByteArray("1300000,a,b,0755\n").repeated(plan + 1) << 4 << lastLineWins << segmentKey << plan << 1;
    QTest::newRow("a line a segment, all kept")
        << QByteArray(",,,,,,,,,,\n").repeated(plan) << 11 << keepAll << anyKey << plan << plan;
    QTest::newRow("one line more, all kept")
        << QByteArray(",,,,,,,,,,\n").repeated(plan + 1) << 11 << keepAll << anyKey << plan << -1;
    // AnyRowCount lifts the plan, so plan+1 rows are kept.
    QTest::newRow("rows no plan counts") << QByteArray(",,,,\n").repeated(plan + 1) << 5 << keepAll << anyKey
                                         << CsvColumnReader::AnyRowCount << plan + 1;
}

void tst_CsvColumnReader::filesOfMoreSegmentsThanThePlanAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(int, fields);
    QFETCH(int, duplicates);
    QFETCH(int, keys);
    QFETCH(int, maxRows);
    QFETCH(int, rows);

    QTemporaryDir folder;
    CsvColumnReader reader(fields, CsvColumnReader::Duplicates(duplicates), CsvColumnReader::Keys(keys), maxRows);
    // The read succeeds exactly when the row expects rows, and -1 stands for a refusal.
    QCOMPARE(reader.read(writeFile(folder, file)), rows >= 0);
    // A refused read leaves no rows; qMax turns -1 into 0.
    QCOMPARE(reader.rowCount(), qMax(rows, 0));
}

QTEST_GUILESS_MAIN(tst_CsvColumnReader)
#include "tst_CsvColumnReader.moc"
