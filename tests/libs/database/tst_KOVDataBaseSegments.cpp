#include "DbTestFixture.h"
#include "GbkTestFile.h"
#include "LeftSideFiles.h"
#include "SqlTestHelpers.h"
#include "TestBound.h"
#include "WriteInProgress.h"

#include <database/CsvColumnReader_p.h>
#include <database/DbLock_p.h>
#include <database/DbOperation_p.h>
#include <database/KOVDataBase.h>
#include <database/SegmentTotals_p.h>
#include <sqlcipher/SqlCipherDriver.h>

#include <QSemaphore>
#include <QTextCodec>
#include <QThread>
#include <QtTest>

#include <atomic>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class tst_KOVDataBaseSegments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void installReplacesSegmentsAndVersion();
    void repeatedSegmentKeepsLastLine();
    void unusableFileKeepsInstallation_data();
    void unusableFileKeepsInstallation();
    void failedInstallationRollsBack_data();
    void failedInstallationRollsBack();
    void readersSeeOldOrNewSegmentsOnly();
    void copiesLeftByEndedProcessesGo_data();
    void copiesLeftByEndedProcessesGo();
    void replacedRowsGoAStretchAtATimeAfterTheInstallation();
    void installedCountIsTheOneStoredWithItsVersion_data();
    void installedCountIsTheOneStoredWithItsVersion();
    void storedCountIsTrustedOnlyWhileItAgreesWithTheSet_data();
    void storedCountIsTrustedOnlyWhileItAgreesWithTheSet();
    void setInstalledMeanwhileIsComparedByItsTotals();
    void killedInstallationLeavesOneWholeSet_data();
    void killedInstallationLeavesOneWholeSet();
    void fileIsReadWithoutLockingTheDatabase();
    void missingVersionReadsEmpty();
    void mergeIntoCopy();
    void copyMeetsNoFileOfAnEarlierCopy_data();
    void copyMeetsNoFileOfAnEarlierCopy();
    void copyWaitsForAWriteInProgress_data();
    void copyWaitsForAWriteInProgress();
    void fileOfOtherContentKeepsInstallation_data();
    void fileOfOtherContentKeepsInstallation();
    void strayLinesOfSegmentFileSkipped();
    void sizeLimit_data();
    void sizeLimit();
    void realSizeFileInstalls();
    void farFewerSegmentsKeepInstallation_data();
    void farFewerSegmentsKeepInstallation();
    void installationAskedToStopKeepsTheInstalledSet();
    void installationAskedToStopLeavesAnEarlierCopyForTheNext();
    void installationAskedToStopWhileReadingItsFileReadsNoFurther();
    void installationAskedToStopWhileCountingItsTotalsBeginsNoCopy();
    void totalsAskedToStopEndAtTheirNextPart();
    void installationBesideAnotherProgramWritingInTurnsSucceeds();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void install(const QString &version, const QStringList &lines);
    static QStringList segmentLines(int first, int count, const QString &city);
    static QStringList segments();
    static int cityTotal();
    static void installAsEarlierBuild(const QString &version, int count);
    void writeMergeFiles();
    static void forgetCopy();
    static QString copiedSegments();

    std::unique_ptr<DbTestFixture> m_fixture;
    QTemporaryDir m_dir;
};

void tst_KOVDataBaseSegments::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());
    QVERIFY(m_dir.isValid());
}

// Each test starts from an empty table, as a first installation does: no count stored either.
void tst_KOVDataBaseSegments::init()
{
    QVERIFY(SqlTest::exec(QStringLiteral("delete from num.mseg")));
    QVERIFY(SqlTest::exec(QStringLiteral("delete from num.config where name='seg_count'")));
}

void tst_KOVDataBaseSegments::install(const QString &version, const QStringList &lines)
{
    QVERIFY(GbkTestFile::write(path(QStringLiteral("base.csv")), lines));
    QVERIFY(KOVDataBase::updateBaseSegInfo(version, path(QStringLiteral("base.csv"))));
}

// count lines "1<first..>,广东,<city>,0755", segments ascending from 1300000 + first.
QStringList tst_KOVDataBaseSegments::segmentLines(int first, int count, const QString &city)
{
    QStringList lines;
    for (int i = first; i < first + count; ++i)
        lines.append(QStringLiteral("%1,广东,%2,0755").arg(1300000 + i).arg(city));
    return lines;
}

QStringList tst_KOVDataBaseSegments::segments()
{
    QSqlQuery query(QSqlDatabase::database());
    query.exec(QStringLiteral("select seg from num.mseg order by seg"));
    QStringList result;
    while (query.next())
        result.append(query.value(0).toString());
    return result;
}

int tst_KOVDataBaseSegments::cityTotal()
{
    return SqlTest::value(QStringLiteral("select sum(total) from num.city")).toInt();
}

// What a build before this one does to install a set of count segments: the segments and their
// totals replaced, and the version, in one transaction; the stored count left as it was.
void tst_KOVDataBaseSegments::installAsEarlierBuild(const QString &version, int count)
{
    for (const QString &statement :
         {QStringLiteral("BEGIN"), QStringLiteral("delete from num.mseg"),
          QStringLiteral("insert into num.mseg select 1600000 + n, '广东', '佛山', '0757' from (with recursive "
                         "r(n) as (select 0 union all select n + 1 from r where n < %1 - 1) select n from r)")
              .arg(count),
          QStringLiteral("delete from num.city"),
          QStringLiteral("insert into num.CITY select province,city,areacode,count(*) as total from num.mseg "
                         "group by province,city,areacode"),
          QStringLiteral("delete from num.config where name='seg_version'"),
          QStringLiteral("insert into num.config(name,value) values('seg_version','%1')").arg(version),
          QStringLiteral("COMMIT")})
        QVERIFY2(SqlTest::exec(statement), qPrintable(statement));
}

void tst_KOVDataBaseSegments::installReplacesSegmentsAndVersion()
{
    // "\r\n" endings, a blank line, a short line, a line with extra fields and one with an
    // empty area code; the file ends with a line break.
    const QStringList first = {QStringLiteral("1390000,广东,深圳,0755"),
                               QStringLiteral("1390001,广东,深圳,0755,extra,fields"),
                               QString(),
                               QStringLiteral("1390002,广东"),
                               QStringLiteral("1390003,新疆,乌鲁木齐,0991"),
                               QStringLiteral("1390004,广东,三沙,")};
    QVERIFY(GbkTestFile::write(path(QStringLiteral("first.csv")), first, QStringLiteral("\r\n")));
    QVERIFY(KOVDataBase::updateBaseSegInfo(QStringLiteral("2024.01"), path(QStringLiteral("first.csv"))));

    QCOMPARE(segments(), QStringList({QStringLiteral("1390000"), QStringLiteral("1390001"),
                                      QStringLiteral("1390003"), QStringLiteral("1390004")}));
    QCOMPARE(KOVDataBase::getSegCount(), 4);
    QCOMPARE(cityTotal(), 4);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("2024.01"));
    QCOMPARE(KOVDataBase::getCityBySegment(QStringLiteral("1390001")),
             QStringList({QStringLiteral("广东"), QStringLiteral("深圳"), QStringLiteral("0755")}));
    QCOMPARE(KOVDataBase::getCityBySegment(QStringLiteral("1390003")),
             QStringList({QStringLiteral("新疆"), QStringLiteral("乌鲁木齐"), QStringLiteral("0991")}));
    QCOMPARE(SqlTest::value(QStringLiteral("select total from num.city where areacode=''")).toInt(),
             1);
    // The totals are those of the segments installed, in the order counting them gives.
    const QString listed = QStringLiteral("select group_concat(province||','||city||','||areacode||','||total, ';') "
                                          "from (%1)");
    QCOMPARE(SqlTest::value(listed.arg(QStringLiteral("select * from num.city order by rowid"))).toString(),
             SqlTest::value(listed.arg(QStringLiteral("select province,city,areacode,count(*) as total from num.mseg "
                                                      "group by province,city,areacode")))
                 .toString());

    install(QStringLiteral("2024.02"), QStringList{QStringLiteral("1390003,新疆,乌鲁木齐,0991")}
                                           + segmentLines(500, 3, QStringLiteral("广州")));
    QCOMPARE(segments(), QStringList({QStringLiteral("1300500"), QStringLiteral("1300501"),
                                      QStringLiteral("1300502"), QStringLiteral("1390003")}));
    QCOMPARE(KOVDataBase::getSegCount(), 4);
    QCOMPARE(cityTotal(), 4);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("2024.02"));
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from num.config "
                                           "where name='seg_version'"))
                 .toInt(),
             1);
    QCOMPARE(SqlTest::value(QStringLiteral("select total from num.city where city='广州'")).toInt(),
             3);
}

void tst_KOVDataBaseSegments::repeatedSegmentKeepsLastLine()
{
    install(QStringLiteral("dup"), {QStringLiteral("1380000,广东,深圳,0755"),
                                    QStringLiteral("1380001,广东,珠海,0756"),
                                    QStringLiteral("1380000,广东,东莞,0769"),
                                    QStringLiteral("1380002,广东,佛山,0757")});
    QCOMPARE(segments(), QStringList({QStringLiteral("1380000"), QStringLiteral("1380001"),
                                      QStringLiteral("1380002")}));
    QCOMPARE(KOVDataBase::getCityBySegment(QStringLiteral("1380000")).value(1),
             QStringLiteral("东莞"));
    QCOMPARE(cityTotal(), 3);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("dup"));
}

void tst_KOVDataBaseSegments::unusableFileKeepsInstallation_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing file") << QStringLiteral("nowhere/missing.csv") << QByteArray();
    QTest::newRow("empty file") << QStringLiteral("empty.csv") << QByteArray("");
    QTest::newRow("no complete line")
        << QStringLiteral("short.csv") << GbkTestFile::encode({QStringLiteral("1370000,广东,深圳"),
                                                               QString(), QStringLiteral("x")});
}

void tst_KOVDataBaseSegments::unusableFileKeepsInstallation()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    install(QStringLiteral("kept"), segmentLines(0, 5, QStringLiteral("广州")));
    const QStringList before = segments();

    if (!file.startsWith(QLatin1String("nowhere"))) {
        QFile out(path(file));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
    }
    QVERIFY(!KOVDataBase::updateBaseSegInfo(QStringLiteral("lost"), path(file)));

    QCOMPARE(segments(), before);
    QCOMPARE(KOVDataBase::getSegCount(), 5);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("kept"));
}

void tst_KOVDataBaseSegments::failedInstallationRollsBack_data()
{
    // A statement run before the installation, or once between two of its parts.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("betweenParts");
    // The installation's copies of the tables are named for its process.
    const QString refuse = QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON num.%1_staged_%2 "
                                          "BEGIN SELECT RAISE(ABORT,'refused'); END");
    QTest::newRow("segments cannot be filled in")
        << refuse.arg(QStringLiteral("mseg")).arg(QCoreApplication::applicationPid()) << true;
    QTest::newRow("totals cannot be rebuilt")
        << refuse.arg(QStringLiteral("city")).arg(QCoreApplication::applicationPid()) << true;
    QTest::newRow("version cannot be stored")
        << QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON num.config "
                          "WHEN new.name='seg_version' BEGIN SELECT RAISE(ABORT,'refused'); END")
        << false;
}

void tst_KOVDataBaseSegments::failedInstallationRollsBack()
{
    QFETCH(QString, fault);
    QFETCH(bool, betweenParts);
    install(QStringLiteral("old"), segmentLines(0, 5, QStringLiteral("广州")));
    const QStringList before = segments();
    const int tablesBefore = SqlTest::value(QStringLiteral("select count(*) from num.sqlite_master")).toInt();
    const QStringList lines = segmentLines(100, 3 * DbOperation::WriteStepItems, QStringLiteral("深圳"));

    // Outside the branch: the hook runs during the installation below.
    bool once = true;
    if (betweenParts) {
        DbOperation::setStepPerWritePart(true);
        DbOperation::setBetweenParts([&] {
            if (std::exchange(once, false))
                SqlTest::exec(fault);
        });
    } else {
        QVERIFY(SqlTest::exec(fault));
    }
    const QString file = path(QStringLiteral("base.csv"));
    const bool written = GbkTestFile::write(file, lines);
    const bool installed = KOVDataBase::updateBaseSegInfo(QStringLiteral("new"), file);
    DbOperation::setStepPerWritePart(false);
    DbOperation::setBetweenParts({});
    // Gone with the failed installation's tables, or still there.
    SqlTest::exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
    QVERIFY(written);
    QVERIFY(!installed);

    QCOMPARE(segments(), before);
    QCOMPARE(KOVDataBase::getSegCount(), 5);
    QCOMPARE(cityTotal(), 5);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("old"));
    // Nothing of the failed installation is left in the file.
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from num.sqlite_master")).toInt(), tablesBefore);
    // The connection is usable again: no transaction was left open.
    install(QStringLiteral("new"), lines);
    QCOMPARE(KOVDataBase::getSegCount(), lines.size());
    QCOMPARE(cityTotal(), lines.size());
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("new"));
}

void tst_KOVDataBaseSegments::copiesLeftByEndedProcessesGo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a copy being filled") << "staged";
    QTest::newRow("a table set aside") << "aside";
}

// A copy of the tables, or a table set aside, left by an installation whose process ended
// (killed midway) is removed by the next one, its rows and all; one of a process still running
// (another program installing) stays.
void tst_KOVDataBaseSegments::copiesLeftByEndedProcessesGo()
{
    QFETCH(QString, kind);
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0")});
    QVERIFY(ended.waitForStarted(TestBound::remainingMs()));
    const QString left = QStringLiteral("num.mseg_%1_%2").arg(kind).arg(ended.processId());
    QVERIFY(ended.waitForFinished(TestBound::remainingMs()));
    const QString running = QStringLiteral("num.mseg_%1_%2").arg(kind).arg(::getppid());
    for (const QString &copy : {left, running}) {
        QVERIFY(SqlTest::exec(QStringLiteral("CREATE TABLE %1 (seg CHAR(7))").arg(copy)));
        QVERIFY(SqlTest::exec(QStringLiteral("insert into %1 select 1300000 + n from (with recursive rows(n) as "
                                             "(select 1 union all select n + 1 from rows where n < 300) "
                                             "select n from rows)")
                                  .arg(copy)));
    }
    const auto drop = qScopeGuard([running] { SqlTest::exec(QStringLiteral("DROP TABLE %1").arg(running)); });
    const QString copies = QStringLiteral("select group_concat(name) from num.sqlite_master where name like 'mseg_%1%'").arg(kind);

    install(QStringLiteral("after"), segmentLines(0, 5, QStringLiteral("广州")));
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("after"));
    QCOMPARE(SqlTest::value(copies).toString(), running.mid(4));
}

// The installation's last transaction only renames: the installed tables aside, the new ones into
// their places. The rows set aside go afterwards a stretch at a time, the new set installed
// meanwhile, and then the empty table.
void tst_KOVDataBaseSegments::replacedRowsGoAStretchAtATimeAfterTheInstallation()
{
    const int old = 3 * DbOperation::WriteStepItems + 5;
    const int fresh = 200;
    install(QStringLiteral("old"), segmentLines(0, old, QStringLiteral("广州")));
    const QString aside = QStringLiteral("num.mseg_aside_%1").arg(QCoreApplication::applicationPid());
    const QString asideExists = QStringLiteral("select count(*) from num.sqlite_master where name='%1'").arg(aside.mid(4));
    QList<int> asideRows;
    bool newSetMeanwhile = true;
    DbOperation::setStepPerWritePart(true);
    DbOperation::setBetweenParts([&] {
        if (SqlTest::value(asideExists).toInt() == 0)
            return;
        asideRows << SqlTest::value(QStringLiteral("select count(*) from %1").arg(aside)).toInt();
        newSetMeanwhile = newSetMeanwhile && KOVDataBase::getSegVersion() == QLatin1String("new")
                          && KOVDataBase::getSegCount() == fresh && cityTotal() == fresh;
    });
    install(QStringLiteral("new"), segmentLines(1000, fresh, QStringLiteral("深圳")));
    DbOperation::setStepPerWritePart(false);
    DbOperation::setBetweenParts({});

    QVERIFY(newSetMeanwhile);
    // Seen between the parts of its deletion: a stretch fewer each time.
    QCOMPARE(asideRows, QList<int>({old - DbOperation::WriteStepItems, old - 2 * DbOperation::WriteStepItems,
                                    old - 3 * DbOperation::WriteStepItems}));
    QCOMPARE(SqlTest::value(asideExists).toInt(), 0);
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from num.sqlite_master where name like '%aside%' "
                                           "or name like '%staged%'"))
                 .toInt(),
             0);
    QStringList installed;
    for (int i = 0; i < fresh; ++i)
        installed << QString::number(1301000 + i);
    QCOMPARE(segments(), installed);
}

void tst_KOVDataBaseSegments::installedCountIsTheOneStoredWithItsVersion_data()
{
    QTest::addColumn<QString>("change");  // made to the installed set of 1,000 behind the library's back
    QTest::addColumn<bool>("installs");   // a file of 400 lines, while 990 of the rows are gone
    QTest::newRow("count stored with the version") << "" << false;
    QTest::newRow("count of another version") << "update num.config set value='other' where name='seg_version'" << true;
    QTest::newRow("count in another form") << "update num.config set value='1000' where name='seg_count'" << true;
}

// The check against the installed set's size reads the count stored with the set's version,
// not the table's rows: a count of another version (another build installed since) or none is
// not taken, and the rows are counted.
void tst_KOVDataBaseSegments::installedCountIsTheOneStoredWithItsVersion()
{
    QFETCH(QString, change);
    QFETCH(bool, installs);
    install(QStringLiteral("kept"), segmentLines(0, 1000, QStringLiteral("广州")));
    QCOMPARE(SqlTest::value(QStringLiteral("select value from num.config where name='seg_count'")).toString(),
             QStringLiteral("1000,kept"));
    QVERIFY(SqlTest::exec(QStringLiteral("delete from num.mseg where rowid > 10")));
    if (!change.isEmpty())
        QVERIFY(SqlTest::exec(change));

    QVERIFY(GbkTestFile::write(path(QStringLiteral("fewer.csv")), segmentLines(5000, 400, QStringLiteral("深圳"))));
    QCOMPARE(KOVDataBase::updateBaseSegInfo(QStringLiteral("new"), path(QStringLiteral("fewer.csv"))), installs);
    QCOMPARE(segments().size(), installs ? 400 : 10);
    if (installs) {
        QCOMPARE(SqlTest::value(QStringLiteral("select value from num.config where name='seg_count'")).toString(),
                 QStringLiteral("400,new"));
        QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from num.config where name='seg_count'")).toInt(), 1);
    }
}

void tst_KOVDataBaseSegments::storedCountIsTrustedOnlyWhileItAgreesWithTheSet_data()
{
    QTest::addColumn<int>("earlier");   // a set of this many installed by a build before, as "kept" (0: none)
    QTest::addColumn<QString>("stored"); // the count row changed by hand to this ("": left)
    QTest::addColumn<int>("lines");     // the file installed next over the set of 1,000 (or the earlier build's)
    QTest::addColumn<bool>("installs");
    QTest::newRow("earlier build's larger set of the same version") << 2000 << "" << 600 << false;
    QTest::newRow("earlier build's smaller set of the same version") << 300 << "" << 400 << true;
    QTest::newRow("count row of 0") << 0 << "0,kept" << 400 << false;
    QTest::newRow("count row of 9999999999") << 0 << "9999999999,kept" << 600 << true;
    QTest::newRow("count row of garbage, file of fewer than half") << 0 << "x1000,kept" << 400 << false;
    QTest::newRow("count row of garbage, file of half") << 0 << "abc" << 500 << true;
}

// The count the check reads is trusted only while it agrees with the set installed: a build before
// this one installing the same version over this one's set leaves the count of the set before,
// and a count changed by hand is the set's no longer; the check then follows the set installed.
void tst_KOVDataBaseSegments::storedCountIsTrustedOnlyWhileItAgreesWithTheSet()
{
    QFETCH(int, earlier);
    QFETCH(QString, stored);
    QFETCH(int, lines);
    QFETCH(bool, installs);
    install(QStringLiteral("kept"), segmentLines(0, 1000, QStringLiteral("广州")));
    if (earlier > 0)
        installAsEarlierBuild(QStringLiteral("kept"), earlier);
    if (!stored.isEmpty())
        QVERIFY(SqlTest::exec(QStringLiteral("update num.config set value=? where name='seg_count'"), {stored}));
    const QStringList before = segments();
    QCOMPARE(before.size(), earlier > 0 ? earlier : 1000);

    QVERIFY(GbkTestFile::write(path(QStringLiteral("next.csv")), segmentLines(5000, lines, QStringLiteral("深圳"))));
    QCOMPARE(KOVDataBase::updateBaseSegInfo(QStringLiteral("new"), path(QStringLiteral("next.csv"))), installs);
    if (installs) {
        QCOMPARE(segments().size(), lines);
        QCOMPARE(SqlTest::value(QStringLiteral("select value from num.config where name='seg_count'")).toString(),
                 QStringLiteral("%1,new").arg(lines));
    } else {
        QCOMPARE(segments(), before);
        QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("kept"));
    }
}

// A build before this one installs a larger set of the same version while the file is filled in:
// the final transaction compares the file with that set, by its totals, not with the count read
// before it.
void tst_KOVDataBaseSegments::setInstalledMeanwhileIsComparedByItsTotals()
{
    install(QStringLiteral("kept"), segmentLines(0, 1000, QStringLiteral("广州")));
    QVERIFY(GbkTestFile::write(path(QStringLiteral("next.csv")), segmentLines(5000, 600, QStringLiteral("深圳"))));
    bool installedMeanwhile = false;
    DbOperation::setStepPerWritePart(true);
    DbOperation::setBetweenParts([&] {
        if (!installedMeanwhile) {
            installedMeanwhile = true;
            installAsEarlierBuild(QStringLiteral("kept"), 2000);
        }
    });
    const bool installed = KOVDataBase::updateBaseSegInfo(QStringLiteral("new"), path(QStringLiteral("next.csv")));
    DbOperation::setStepPerWritePart(false);
    DbOperation::setBetweenParts({});

    QVERIFY(installedMeanwhile);
    QVERIFY(!installed);
    QCOMPARE(segments().size(), 2000);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("kept"));
}

void tst_KOVDataBaseSegments::killedInstallationLeavesOneWholeSet_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<bool>("installed"); // whether the new set was in place when the process ended
    QTest::newRow("filling the copies") << "fill" << false;
    QTest::newRow("inside the final transaction") << "final" << false;
    QTest::newRow("deleting the rows set aside") << "aside" << true;
    QTest::newRow("deleting the totals set aside") << "aside-city" << true;
}

// A process killed at any moment of an installation leaves one whole set, in a file SQLite finds
// sound, and the next installation leaves nothing of the killed one behind.
void tst_KOVDataBaseSegments::killedInstallationLeavesOneWholeSet()
{
    QFETCH(QString, moment);
    QFETCH(bool, installed);
    const int old = 2 * DbOperation::WriteStepItems + 9;
    const int next = 3 * DbOperation::WriteStepItems + 1;
    install(QStringLiteral("old"), segmentLines(0, old, QStringLiteral("广州")));
    QVERIFY(GbkTestFile::write(path(QStringLiteral("next.csv")), segmentLines(2000, next, QStringLiteral("深圳"))));

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--install-killed"), m_fixture->programDir(), m_fixture->userDir(), moment,
                 path(QStringLiteral("next.csv"))});
    QVERIFY(TestBound::waitForProcess(child, QStringLiteral("the installing child")));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QCOMPARE(SqlTest::value(QStringLiteral("PRAGMA num.integrity_check")).toString(), QStringLiteral("ok"));
    const QString version = installed ? QStringLiteral("next") : QStringLiteral("old");
    const int count = installed ? next : old;
    QCOMPARE(KOVDataBase::getSegVersion(), version);
    QCOMPARE(KOVDataBase::getSegCount(), count);
    QCOMPARE(cityTotal(), count);
    QCOMPARE(SqlTest::value(QStringLiteral("select value from num.config where name='seg_count'")).toString(),
             QStringLiteral("%1,%2").arg(count).arg(version));

    install(QStringLiteral("after"), segmentLines(5000, next, QStringLiteral("广州")));
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("after"));
    QCOMPARE(KOVDataBase::getSegCount(), next);
    QCOMPARE(SqlTest::value(QStringLiteral("select group_concat(name) from num.sqlite_master where name like '%aside%' "
                                           "or name like '%staged%'"))
                 .toString(),
             QString());
    QCOMPARE(SqlTest::value(QStringLiteral("PRAGMA num.integrity_check")).toString(), QStringLiteral("ok"));
}

void tst_KOVDataBaseSegments::readersSeeOldOrNewSegmentsOnly()
{
    install(QStringLiteral("small"), segmentLines(0, 10, QStringLiteral("广州")));
    const int large = 60000;
    QVERIFY(GbkTestFile::write(path(QStringLiteral("large.csv")),
                               segmentLines(0, large, QStringLiteral("深圳"))));

    std::atomic_bool installed{false};
    std::unique_ptr<QThread> installer(QThread::create([this, &installed] {
        installed = KOVDataBase::updateBaseSegInfo(QStringLiteral("large"), path(QStringLiteral("large.csv")));
    }));
    installer->start();
    int reads = 0;
    while (!installer->isFinished()) {
        const int count = KOVDataBase::getSegCount();
        QVERIFY2(count == 10 || count == large, qPrintable(QString::number(count)));
        const int listed = KOVDataBase::getSegmentByCityAll(QStringLiteral("深圳")).size();
        QVERIFY2(listed == 0 || listed == large, qPrintable(QString::number(listed)));
        ++reads;
    }
    KOV_WAIT_THREAD(*installer);
    QVERIFY(installed);
    QVERIFY(reads > 0);
    QCOMPARE(KOVDataBase::getSegCount(), large);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("large"));
}

void tst_KOVDataBaseSegments::fileIsReadWithoutLockingTheDatabase()
{
    install(QStringLiteral("before"), segmentLines(0, 3, QStringLiteral("广州")));
    const QString fifo = path(QStringLiteral("slow.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    std::atomic_bool installed{false};
    std::unique_ptr<QThread> installer(
        QThread::create([fifo, &installed] { installed = KOVDataBase::updateBaseSegInfo(QStringLiteral("after"), fifo); }));
    installer->start();

    // Opening the writing end waits for the installer to open the file; until it is closed,
    // the installer is still reading.
    QFile writer(fifo);
    QVERIFY(writer.open(QIODevice::WriteOnly));
    const QStringList lines = segmentLines(0, 8, QStringLiteral("深圳"));
    writer.write(GbkTestFile::encode(lines.mid(0, 4)));
    writer.flush();

    QString version;
    std::unique_ptr<QThread> reader(
        QThread::create([&version] { version = KOVDataBase::getSegVersion(); }));
    reader->start();
    // A reader held back by the installer would answer only once the file is closed.
    const bool answered = reader->wait(TestBound::deadline());

    writer.write(GbkTestFile::encode(lines.mid(4)));
    writer.close();
    KOV_WAIT_THREAD(*installer);
    KOV_WAIT_THREAD(*reader);

    QVERIFY2(answered, "a reader waited for the installer's file");
    QVERIFY(installed);
    QCOMPARE(version, QStringLiteral("before"));
    QCOMPARE(KOVDataBase::getSegCount(), 8);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("after"));
}

void tst_KOVDataBaseSegments::missingVersionReadsEmpty()
{
    install(QStringLiteral("v"), segmentLines(0, 2, QStringLiteral("广州")));
    QVERIFY(SqlTest::exec(QStringLiteral("delete from num.config where name='seg_version'")));
    QCOMPARE(KOVDataBase::getSegVersion(), QString());
}

void tst_KOVDataBaseSegments::mergeIntoCopy()
{
    install(QStringLiteral("base"), {QStringLiteral("1360000,广东,深圳,0755"),
                                     QStringLiteral("1360001,广东,深圳,0755"),
                                     QStringLiteral("1360002,广东,广州,020")});
    QVERIFY(!QFile::exists(QStringLiteral("mseg2.db")));

    QVERIFY(GbkTestFile::write(path(QStringLiteral("three.csv")),
                               {QStringLiteral("1360001,广东,广州"),
                                QStringLiteral("1360009,广东,广州,ignored")}));
    QVERIFY(GbkTestFile::write(path(QStringLiteral("six.csv")),
                               {QStringLiteral("1360001,100,10,20,30,40")}));
    QVERIFY(KOVDataBase::updateSegInfo(QStringLiteral("m1"), path(QStringLiteral("three.csv")),
                                       path(QStringLiteral("six.csv"))));
    QVERIFY(QFile::exists(QStringLiteral("mseg2.db")));

    auto cityOf = [](const QString &segment) {
        return SqlTest::value(QStringLiteral("select city||'/'||areacode from num2.mseg "
                                             "where seg=?"),
                              {segment})
            .toString();
    };
    QCOMPARE(cityOf(QStringLiteral("1360000")), QStringLiteral("深圳/0755"));
    QCOMPARE(cityOf(QStringLiteral("1360001")), QStringLiteral("广州/020"));
    QCOMPARE(cityOf(QStringLiteral("1360009")), QStringLiteral("广州/020"));
    QCOMPARE(SqlTest::value(QStringLiteral("select sum(total) from num2.city")).toInt(), 4);
    QCOMPARE(SqlTest::value(QStringLiteral("select value from num2.config "
                                           "where name='seg_version'"))
                 .toString(),
             QStringLiteral("m1"));
    QCOMPARE(SqlTest::value(QStringLiteral("select s4 from num2.seg_dynamic where seg='1360001'"))
                 .toInt(),
             40);
    // The installed segment database is untouched.
    QCOMPARE(KOVDataBase::getCityBySegment(QStringLiteral("1360001")).value(1),
             QStringLiteral("深圳"));
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("base"));

    // The second merge works on the existing copy, which keeps what the first one added.
    QVERIFY(GbkTestFile::write(path(QStringLiteral("three.csv")),
                               {QStringLiteral("1360002,广东,深圳")}));
    QVERIFY(KOVDataBase::updateSegInfo(QStringLiteral("m2"), path(QStringLiteral("three.csv")),
                                       path(QStringLiteral("six.csv"))));
    QCOMPARE(cityOf(QStringLiteral("1360009")), QStringLiteral("广州/020"));
    QCOMPARE(cityOf(QStringLiteral("1360002")), QStringLiteral("深圳/0755"));
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from num2.config "
                                           "where name='seg_version'"))
                 .toInt(),
             1);
}

// The base and figure files of a merge that adds segment 1360009.
void tst_KOVDataBaseSegments::writeMergeFiles()
{
    QVERIFY(GbkTestFile::write(path(QStringLiteral("three.csv")), {QStringLiteral("1360009,广东,深圳")}));
    QVERIFY(GbkTestFile::write(path(QStringLiteral("six.csv")), {QStringLiteral("1360009,100,10,20,30,40")}));
}

// No copy attached, none on disk, nothing of SQLite's beside its name.
void tst_KOVDataBaseSegments::forgetCopy()
{
    SqlTest::exec(QStringLiteral("DETACH DATABASE num2"));
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(QStringLiteral("mseg2.db") + QLatin1String(suffix));
}

// The copy's segments, ascending, joined by "|"; "<damaged>" when it fails its check.
QString tst_KOVDataBaseSegments::copiedSegments()
{
    if (SqlTest::value(QStringLiteral("PRAGMA num2.integrity_check")).toString() != QLatin1String("ok"))
        return QStringLiteral("<damaged>");
    return SqlTest::value(QStringLiteral("select group_concat(seg, '|') from (select seg from num2.mseg order by seg)"))
        .toString();
}

void tst_KOVDataBaseSegments::copyMeetsNoFileOfAnEarlierCopy_data()
{
    QTest::addColumn<bool>("log");
    QTest::newRow("hot journal") << false;
    QTest::newRow("write-ahead log and its index") << true;
}

// An earlier copy was removed, but what SQLite kept beside it stayed: the journal of a write
// left half done, or a log another program kept. The fresh copy is the installed segments
// whole, with the merge, and nothing of SQLite's is left beside it.
void tst_KOVDataBaseSegments::copyMeetsNoFileOfAnEarlierCopy()
{
    QFETCH(bool, log);
    forgetCopy();
    install(QStringLiteral("base"), {QStringLiteral("1360000,广东,深圳,0755"), QStringLiteral("1360001,广东,深圳,0755")});
    const QString earlier = path(QStringLiteral("earlier.db"));
    QFile::remove(earlier);
    QVERIFY(QFile::copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/mseg.db"), earlier));
    QVERIFY(QFile(earlier).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QStringList write = {QStringLiteral("delete from MSEG"),
                               QStringLiteral("insert into CONFIG(name,value) values('bulk',zeroblob(300000))")};
    const QString copy = QStringLiteral("mseg2.db");
    QVERIFY(log ? LeftSideFiles::writeAheadLog(earlier, DbTestFixture::password(), write, copy)
                : LeftSideFiles::hotJournal(earlier, DbTestFixture::password(), write, copy));
    QVERIFY(QFile::remove(copy));

    writeMergeFiles();
    QVERIFY(KOVDataBase::updateSegInfo(QStringLiteral("m"), path(QStringLiteral("three.csv")), path(QStringLiteral("six.csv"))));
    QCOMPARE(copiedSegments(), QStringLiteral("1360000|1360001|1360009"));
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from num2.config where name='bulk'")).toInt(), 0);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QVERIFY2(!QFileInfo::exists(copy + QLatin1String(suffix)), suffix);
    forgetCopy();
}

void tst_KOVDataBaseSegments::copyWaitsForAWriteInProgress_data()
{
    QTest::addColumn<bool>("elsewhere");
    // The process's lock keeps the first out, SQLite's shared lock on the file the second.
    QTest::newRow("of this process") << false;
    QTest::newRow("of another program") << true;
}

// A write to the installed segments is under way (its transaction open, its pages partly in
// the file) when the merge begins on another thread: the copy waits for its commit and holds
// it whole.
void tst_KOVDataBaseSegments::copyWaitsForAWriteInProgress()
{
    QFETCH(bool, elsewhere);
    forgetCopy();
    install(QStringLiteral("base"), {QStringLiteral("1360000,广东,深圳,0755"), QStringLiteral("1360001,广东,深圳,0755")});
    writeMergeFiles();
    const QString schema = elsewhere ? QString() : QStringLiteral("num.");
    const QStringList write = {
        QStringLiteral("insert into %1mseg values('1360005','广东','深圳','0755')").arg(schema),
        QStringLiteral("insert into %1config(name,value) values('bulk',zeroblob(300000))").arg(schema)};
    const auto merge = [this] {
        QVERIFY(KOVDataBase::updateSegInfo(QStringLiteral("m"), path(QStringLiteral("three.csv")), path(QStringLiteral("six.csv"))));
    };
    QVERIFY(elsewhere ? WriteInProgress::elsewhere(QStringLiteral("mseg.db"), DbTestFixture::password(), write, merge)
                      : WriteInProgress::during(QStringLiteral("num"), write, merge));

    QCOMPARE(copiedSegments(), QStringLiteral("1360000|1360001|1360005|1360009"));
    QCOMPARE(SqlTest::value(QStringLiteral("select length(value) from num2.config where name='bulk'")).toInt(), 300000);
    QVERIFY(SqlTest::exec(QStringLiteral("delete from num.config where name='bulk'")));
    forgetCopy();
}

void tst_KOVDataBaseSegments::fileOfOtherContentKeepsInstallation_data()
{
    QTest::addColumn<QByteArray>("content");
    const QStringList five = segmentLines(200, 5, QStringLiteral("深圳"));
    QTest::newRow("error page with commas")
        << GbkTestFile::encode({QStringLiteral("<html><head><title>500, Internal Error</title></head>"),
                                QStringLiteral("<body><p>Sorry, the service, the database, the file</p>"),
                                QStringLiteral("<p>1300200,广东,深圳,0755</p>"),
                                QStringLiteral("</body></html>")},
                               QStringLiteral("\r\n"));
    QTest::newRow("carriage returns only") << GbkTestFile::encode(five, QStringLiteral("\r"));
    QTest::newRow("carriage returns only, no end") << GbkTestFile::encode(five, QStringLiteral("\r")).chopped(1);
    QTest::newRow("first fields no segments")
        << GbkTestFile::encode({QStringLiteral("130020,广东,深圳,0755"), QStringLiteral("13002000,广东,深圳,0755"),
                                QStringLiteral("13OO200,广东,深圳,0755"), QStringLiteral(" 1300200,广东,深圳,0755"),
                                QStringLiteral("seg,province,city,areacode")});
    QTest::newRow("more other lines than segments")
        << GbkTestFile::encode(five.mid(0, 2) + QStringList{QStringLiteral("a,b,c,d"), QStringLiteral("e,f,g,h"),
                                                            QStringLiteral("1300203,广东")});
}

void tst_KOVDataBaseSegments::fileOfOtherContentKeepsInstallation()
{
    QFETCH(QByteArray, content);
    install(QStringLiteral("kept"), segmentLines(0, 5, QStringLiteral("广州")));
    const QStringList before = segments();
    QFile out(path(QStringLiteral("other.csv")));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(content);
    out.close();

    QVERIFY(!KOVDataBase::updateBaseSegInfo(QStringLiteral("lost"), out.fileName()));
    QCOMPARE(segments(), before);
    QCOMPARE(cityTotal(), 5);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("kept"));
}

void tst_KOVDataBaseSegments::strayLinesOfSegmentFileSkipped()
{
    // As many other lines as segment lines, blank lines aside: the segments install.
    install(QStringLiteral("stray"), segmentLines(300, 3, QStringLiteral("深圳"))
                                         + QStringList{QString(), QStringLiteral("<!-- a,b,c,d -->"),
                                                       QString(), QStringLiteral("x"),
                                                       QStringLiteral("1300399,广东,深圳\r,0755")});
    QCOMPARE(segments(), QStringList({QStringLiteral("1300300"), QStringLiteral("1300301"),
                                      QStringLiteral("1300302")}));
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("stray"));
}

void tst_KOVDataBaseSegments::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("installed");
    const qint64 limit = 64 * 1024 * 1024;
    QTest::newRow("at the limit") << limit << true;
    QTest::newRow("one byte above") << limit + 1 << false;
    QTest::newRow("far above") << 16 * limit << false;
}

void tst_KOVDataBaseSegments::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, installed);
    install(QStringLiteral("kept"), segmentLines(0, 5, QStringLiteral("广州")));
    const QStringList before = segments();

    // Segment lines, then a sparse run of zero bytes up to the size: one further line.
    QFile big(path(QStringLiteral("big.csv")));
    QVERIFY(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
    big.write(GbkTestFile::encode(segmentLines(600, 4, QStringLiteral("深圳"))));
    QVERIFY(big.resize(size));
    big.close();

    QCOMPARE(KOVDataBase::updateBaseSegInfo(QStringLiteral("big"), big.fileName()), installed);
    QVERIFY(big.remove());
    if (installed) {
        QCOMPARE(cityTotal(), 4);
        QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("big"));
    } else {
        QCOMPARE(segments(), before);
        QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("kept"));
    }
}

// As many segments as the service's file holds today.
void tst_KOVDataBaseSegments::realSizeFileInstalls()
{
    const int real = 321047;
    install(QStringLiteral("real"), segmentLines(0, real, QStringLiteral("乌鲁木齐")));
    QCOMPARE(KOVDataBase::getSegCount(), real);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("real"));
}

void tst_KOVDataBaseSegments::farFewerSegmentsKeepInstallation_data()
{
    QTest::addColumn<int>("installed");
    QTest::addColumn<int>("lines");
    QTest::addColumn<qint64>("paddedTo"); // 0: the lines alone
    QTest::addColumn<bool>("installs");

    const qint64 limit = 64 * 1024 * 1024;
    QTest::newRow("first install of one line") << 0 << 1 << qint64(0) << true;
    QTest::newRow("half as many") << 1000 << 500 << qint64(0) << true;
    QTest::newRow("fewer than half") << 1000 << 499 << qint64(0) << false;
    QTest::newRow("one line") << 1000 << 1 << qint64(0) << false;
    QTest::newRow("one line of 64 MiB") << 1000 << 1 << limit << false;
    QTest::newRow("more than before") << 1000 << 1200 << qint64(0) << true;
}

// A real update lists about as many segments as the installed data; a file that would leave
// a fraction of them is not taken, and the table and its version stay as they were.
void tst_KOVDataBaseSegments::farFewerSegmentsKeepInstallation()
{
    QFETCH(int, installed);
    QFETCH(int, lines);
    QFETCH(qint64, paddedTo);
    QFETCH(bool, installs);
    if (installed > 0)
        install(QStringLiteral("kept"), segmentLines(0, installed, QStringLiteral("广州")));
    const QStringList before = segments();

    QFile file(path(QStringLiteral("fewer.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray content = GbkTestFile::encode(segmentLines(5000, lines, QStringLiteral("深圳")));
    if (paddedTo > 0) {
        content.chop(1); // the line runs on to the end of the file
        content.append(QByteArray(int(paddedTo - content.size()), 'x'));
    }
    file.write(content);
    file.close();

    QCOMPARE(KOVDataBase::updateBaseSegInfo(QStringLiteral("new"), file.fileName()), installs);
    QVERIFY(file.remove());
    if (installs) {
        QCOMPARE(KOVDataBase::getSegCount(), lines);
        QCOMPARE(cityTotal(), lines);
        QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("new"));
    } else {
        QCOMPARE(segments(), before);
        QCOMPARE(cityTotal(), installed);
        QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("kept"));
    }
}

namespace {

// The tables the installations of this process left beside the segments.
int copiesLeft()
{
    return SqlTest::value(QStringLiteral("select count(*) from num.sqlite_master where type='table' and "
                                         "(name like 'mseg_staged_%' or name like 'mseg_aside_%')"))
        .toInt();
}

} // namespace

// An installation whose thread is asked to stop (the segment update closed) ends at its next
// part: the installed set, its totals and its version stay, and the copy it filled goes with
// the next installation, which completes.
void tst_KOVDataBaseSegments::installationAskedToStopKeepsTheInstalledSet()
{
    install(QStringLiteral("v1"), segmentLines(0, 2000, QStringLiteral("深圳")));
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("v1"));
    QVERIFY(GbkTestFile::write(path(QStringLiteral("next.csv")), segmentLines(0, 3000, QStringLiteral("广州"))));
    bool installed = true;
    std::unique_ptr<QThread> update(QThread::create([&] {
        installed = KOVDataBase::updateBaseSegInfo(QStringLiteral("v2"), path(QStringLiteral("next.csv")));
    }));
    DbOperation::setStepPerWritePart(true);
    DbOperation::setBetweenParts([&] {
        if (QThread::currentThread() == update.get())
            update->requestInterruption();
    });
    update->start();
    KOV_WAIT_THREAD(*update);
    DbOperation::setBetweenParts({});
    DbOperation::setStepPerWritePart(false);

    QVERIFY(!installed);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("v1"));
    QCOMPARE(segments().size(), 2000);
    QCOMPARE(cityTotal(), 2000);
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from num.mseg where city <> '深圳'")).toInt(), 0);
    QCOMPARE(copiesLeft(), 1);

    install(QStringLiteral("v2"), segmentLines(0, 3000, QStringLiteral("广州")));
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("v2"));
    QCOMPARE(segments().size(), 3000);
    QCOMPARE(cityTotal(), 3000);
    QCOMPARE(copiesLeft(), 0);
}

// An installation asked to stop while it removes the copy an earlier one of this process left
// leaves the rest of that copy to the next installation, which removes it a stretch at a time:
// dropped whole it would hold the database while the window waits for the installation to end.
void tst_KOVDataBaseSegments::installationAskedToStopLeavesAnEarlierCopyForTheNext()
{
    install(QStringLiteral("v1"), segmentLines(0, 2000, QStringLiteral("深圳")));
    const QString left = QStringLiteral("num.mseg_staged_%1").arg(QCoreApplication::applicationPid());
    QVERIFY(SqlTest::exec(QStringLiteral("CREATE TABLE %1 (seg CHAR(7), province, city, areacode)").arg(left)));
    QVERIFY(SqlTest::exec(QStringLiteral("insert into %1(seg) select 1300000 + n from (with recursive rows(n) as "
                                         "(select 1 union all select n + 1 from rows where n < 300) select n from rows)")
                              .arg(left)));
    QVERIFY(GbkTestFile::write(path(QStringLiteral("next.csv")), segmentLines(0, 3000, QStringLiteral("广州"))));
    bool installed = true;
    std::unique_ptr<QThread> update(QThread::create([&] {
        installed = KOVDataBase::updateBaseSegInfo(QStringLiteral("v2"), path(QStringLiteral("next.csv")));
    }));
    // Asked after the first step of the removal.
    DbOperation::setStepPerWritePart(true);
    DbOperation::setBetweenParts([&] {
        if (QThread::currentThread() == update.get())
            update->requestInterruption();
    });
    update->start();
    KOV_WAIT_THREAD(*update);
    DbOperation::setBetweenParts({});
    DbOperation::setStepPerWritePart(false);

    QVERIFY(!installed);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("v1"));
    QCOMPARE(segments().size(), 2000);
    const int rest = SqlTest::value(QStringLiteral("select count(*) from %1").arg(left)).toInt();
    QVERIFY2(rest > 0 && rest < 300, qPrintable(QString::number(rest)));

    install(QStringLiteral("v2"), segmentLines(0, 3000, QStringLiteral("广州")));
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("v2"));
    QCOMPARE(segments().size(), 3000);
    QCOMPARE(copiesLeft(), 0);
}

namespace {

QByteArray gbk(const QStringList &lines)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Writes bytes whole to a pipe; the bytes written, short where its reader let it go.
qint64 writeTo(int pipe, const QByteArray &bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t wrote = ::write(pipe, bytes.constData() + written, size_t(bytes.size() - written));
        if (wrote <= 0)
            break;
        written += wrote;
    }
    return written;
}

} // namespace

// A stop asked while the installation reads its file is seen within a block of lines: the file,
// a pipe this test writes, is read no further, no copy of the tables is begun, and the installed
// set stays.
void tst_KOVDataBaseSegments::installationAskedToStopWhileReadingItsFileReadsNoFurther()
{
    install(QStringLiteral("v1"), segmentLines(0, 2000, QStringLiteral("深圳")));
    const QString file = path(QStringLiteral("pipe.csv"));
    QFile::remove(file);
    QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);
    std::atomic_bool installed{true};
    std::unique_ptr<QThread> update(
        QThread::create([&] { installed = KOVDataBase::updateBaseSegInfo(QStringLiteral("v2"), file); }));
    update->start();
    // Opened once the installation opens the file to read it.
    const int pipe = ::open(QFile::encodeName(file).constData(), O_WRONLY);
    QVERIFY(pipe >= 0);
    const QByteArray block = gbk(segmentLines(0, CsvColumnReader::LinesAsked, QStringLiteral("广州")));
    QCOMPARE(writeTo(pipe, block), qint64(block.size()));
    update->requestInterruption();
    // Written on until the installation lets the file go (more than it may take when it reads on).
    qint64 afterStop = 0;
    for (int i = 0; i < 200; ++i) {
        const qint64 written = writeTo(pipe, block);
        afterStop += written;
        if (written < block.size())
            break;
    }
    ::close(pipe);
    KOV_WAIT_THREAD(*update);

    QVERIFY(!installed);
    // A block of lines, beside what the pipe and the reader's buffers hold.
    QVERIFY2(afterStop <= block.size() + 256 * 1024, qPrintable(QString::number(afterStop)));
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("v1"));
    QCOMPARE(segments().size(), 2000);
    QCOMPARE(copiesLeft(), 0);
}

// A stop asked once the installation has read its file, as it counts the file's totals, is seen
// at the count's next part: no copy of the tables is begun. The stop is asked while this test
// holds the database and the installation, its file read whole, waits for it.
void tst_KOVDataBaseSegments::installationAskedToStopWhileCountingItsTotalsBeginsNoCopy()
{
    install(QStringLiteral("v1"), segmentLines(0, 2000, QStringLiteral("深圳")));
    const QString file = path(QStringLiteral("pipe.csv"));
    QFile::remove(file);
    QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    std::atomic_bool installed{true};
    std::unique_ptr<QThread> update(
        QThread::create([&] { installed = KOVDataBase::updateBaseSegInfo(QStringLiteral("v2"), file); }));
    update->start();
    const int pipe = ::open(QFile::encodeName(file).constData(), O_WRONLY);
    QVERIFY(pipe >= 0);
    const QByteArray lines = gbk(segmentLines(0, 3 * SegmentTotals::RowsAPart, QStringLiteral("广州")));
    QVERIFY(KOVDataBase::runExclusive([&] {
        const bool written = writeTo(pipe, lines) == lines.size();
        ::close(pipe);
        // The file read, the installation waits for the database to compare it with the set
        // installed; its totals come next.
        const bool waiting = TestBound::waitUntil([] { return DbLock::instance().waiting() == 1; });
        update->requestInterruption();
        return written && waiting;
    }));
    KOV_WAIT_THREAD(*update);

    QVERIFY(!installed);
    QCOMPARE(copiesLeft(), 0);
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("v1"));
    QCOMPARE(segments().size(), 2000);
}

// The count of the totals asks before each part of rows, and ends at the first true answer.
void tst_KOVDataBaseSegments::totalsAskedToStopEndAtTheirNextPart()
{
    QVERIFY(GbkTestFile::write(path(QStringLiteral("totals.csv")),
                               segmentLines(0, 3 * SegmentTotals::RowsAPart, QStringLiteral("广州"))));
    CsvColumnReader file(4, CsvColumnReader::LastLineWins, CsvColumnReader::SegmentKey);
    QVERIFY(file.read(path(QStringLiteral("totals.csv"))));
    int asked = 0;
    bool stopped = false;
    QVERIFY(SegmentTotals::of(file, [&asked] { return ++asked == 2; }, &stopped).isEmpty());
    QVERIFY(stopped);
    QCOMPARE(asked, 2);

    asked = 0;
    const QList<QVariantList> totals = SegmentTotals::of(file, [&asked] { return ++asked < 0; }, &stopped);
    QVERIFY(!stopped);
    QCOMPARE(asked, 3);
    QCOMPARE(totals.at(3), QVariantList({3 * SegmentTotals::RowsAPart}));
}

// Another program that writes the segments' file in turns, taking its write lock again as soon
// as each part of the installation is written, keeps no installation from completing: every
// part meets the file held, waits for it, and takes it once the other program lets go (here
// as soon as the installation is seen waiting).
void tst_KOVDataBaseSegments::installationBesideAnotherProgramWritingInTurnsSucceeds()
{
    install(QStringLiteral("v1"), segmentLines(0, 2000, QStringLiteral("深圳")));
    QVERIFY(GbkTestFile::write(path(QStringLiteral("next.csv")), segmentLines(0, 3000, QStringLiteral("广州"))));
    std::atomic_bool installing{true}, betweenParts{false};
    std::atomic<pid_t> updateId{0};
    std::atomic<int> holds{0};
    QSemaphore holding, partWritten, taken;
    std::unique_ptr<QThread> other(QThread::create([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
            db.setDatabaseName(m_fixture->programDir() + QStringLiteral("/mseg.db"));
            db.setPassword(DbTestFixture::password());
            QSqlQuery query(db);
            if (db.open() && query.exec(QStringLiteral("BEGIN IMMEDIATE")))
                ++holds;
            holding.release();
            while (installing) {
                // Held until the installation waits for the file.
                while (installing && (betweenParts || !(updateId.load() && WriteInProgress::waitsAtLock(updateId))))
                    QThread::usleep(100);
                query.exec(QStringLiteral("COMMIT"));
                // Taken again while the installation is between two parts.
                while (installing && !partWritten.tryAcquire(1, 10)) {
                }
                if (installing && query.exec(QStringLiteral("BEGIN IMMEDIATE")))
                    ++holds;
                taken.release();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    }));
    other->start();
    QVERIFY(holding.tryAcquire(1, TestBound::remainingMs()));
    QCOMPARE(holds.load(), 1);
    DbOperation::setStepPerWritePart(true);
    DbOperation::setBetweenParts([&] {
        betweenParts = true;
        partWritten.release();
        taken.tryAcquire(1, TestBound::remainingMs());
        betweenParts = false;
    });
    bool installed = false;
    std::unique_ptr<QThread> update(QThread::create([&] {
        updateId = pid_t(::syscall(SYS_gettid));
        installed = KOVDataBase::updateBaseSegInfo(QStringLiteral("v2"), path(QStringLiteral("next.csv")));
    }));
    update->start();
    KOV_WAIT_THREAD(*update);
    installing = false;
    KOV_WAIT_THREAD(*other);
    DbOperation::setBetweenParts({});
    DbOperation::setStepPerWritePart(false);

    QVERIFY(installed);
    // Before the installation, and before each of its parts but the first.
    QVERIFY2(holds.load() >= 3000 / DbOperation::WriteStepItems, qPrintable(QString::number(holds.load())));
    QCOMPARE(KOVDataBase::getSegVersion(), QStringLiteral("v2"));
    QCOMPARE(segments().size(), 3000);
    QCOMPARE(cityTotal(), 3000);
    QCOMPARE(copiesLeft(), 0);
}

namespace {

// The child of killedInstallationLeavesOneWholeSet ends by SIGKILL as a change of this kind to a
// table whose name begins so, whatever its case, is told (inside that change's transaction).
QByteArray killedAtChangeOf;
SqlCipherDriver::Change killedAtChange = SqlCipherDriver::Change::RowInserted;

void killAtChange(void *, SqlCipherDriver::Change change, const char *, const char *table, qint64)
{
    if (change == killedAtChange && table && QByteArray(table).toLower().startsWith(killedAtChangeOf))
        ::kill(::getpid(), SIGKILL);
}

// Installs the file as version "next" on the databases of the program folder and the user folder
// given, and ends by SIGKILL at the moment named: between two parts of the copies' fill, at the
// first row the final transaction writes, between two parts of the deletion of the segments set
// aside, or inside the first part of the deletion of the totals set aside.
int installKilled(const QStringList &args)
{
    QDir::setCurrent(args.value(0));
    if (!KOVDataBase::createConnection(DbTestFixture::password(), args.value(1)))
        return 2;
    const QString moment = args.value(2);
    const QString aside = QStringLiteral("mseg_aside_%1").arg(QCoreApplication::applicationPid());
    int parts = 0;
    DbOperation::setStepPerWritePart(true);
    DbOperation::setBetweenParts([&] {
        if (moment == QLatin1String("fill") && ++parts == 2)
            ::kill(::getpid(), SIGKILL);
        if (moment == QLatin1String("aside") && DbOperation().hasRow(QStringLiteral("select 1 from num.sqlite_master where name=?"), {aside}))
            ::kill(::getpid(), SIGKILL);
    });
    auto *driver = qobject_cast<SqlCipherDriver *>(DbOperation::connection().driver());
    if (moment == QLatin1String("final")) {
        killedAtChangeOf = "config";
        killedAtChange = SqlCipherDriver::Change::RowInserted;
    } else if (moment == QLatin1String("aside-city")) {
        killedAtChangeOf = "city_aside_";
        killedAtChange = SqlCipherDriver::Change::RowDeleted;
    }
    if (!killedAtChangeOf.isEmpty())
        driver->setChangeCallback(&killAtChange, nullptr);
    if (!KOVDataBase::updateBaseSegInfo(QStringLiteral("next"), args.value(3)))
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    return 3;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--install-killed"))
        return installKilled(args.mid(2));
    tst_KOVDataBaseSegments test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_KOVDataBaseSegments.moc"
