#include <database/CsvColumnReader_p.h>

#include <ChildRow.h>
#include <HostileBodies.h>

#include <QTemporaryDir>
#include <QtTest>

using namespace HostileBodies;

// Service files of a few megabytes of one shape, each read in a child process within a memory
// bound: a reader that splits a whole line of commas into fields holds far more than the file.
class tst_CsvColumnReader : public QObject
{
    Q_OBJECT

private slots:
    void hostileFilesAreReadInOnePass_data();
    void hostileFilesAreReadInOnePass();
};

void tst_CsvColumnReader::hostileFilesAreReadInOnePass_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("skipped");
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
    file.write(text(Body(body), count));
    file.close();

    CsvColumnReader reader(fields, CsvColumnReader::LastLineWins);
    QVERIFY(reader.read(file.fileName()));
    QCOMPARE(reader.rowCount(), rows);
    QCOMPARE(reader.skippedLineCount(), skipped);
    if (body == ManyLines) {
        QCOMPARE(reader.acceptedLineCount(), count);
        QCOMPARE(reader.columns().at(3).first().toString(), QString("45"));
    }
}

QTEST_GUILESS_MAIN(tst_CsvColumnReader)
#include "tst_CsvColumnReader.moc"
