/*
 * Tests the two real-number statistics queries, QueryPackRealPnum and QuerySegRealPnum, against a
 * SOAP test server whose JSON reply carries a zip archive of GBK-encoded CSV files as base64.
 * init() points ZxshService at a fresh server for each test, while the database fixture lives for
 * the whole run, so table contents carry over between tests unless a query empties them. run()
 * starts a query's thread and waits for the query to delete itself. The tests then check the rows
 * in Pack_RealNum_tmp or SEG_RealNum_tmp, the captured debug lines and the temporary folder. The
 * flag that queryFinished() carries is checked against whether the table holds no other region's
 * statistics.
 */
#include <selfselect/QueryPackRealPnum_p.h>
#include <selfselect/QuerySegRealPnum_p.h>

#include "ZxshService.h"

#include <database/TempFolder.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <SqlTestHelpers.h>
#include <StorageFault.h>
#include <StoredZip.h>
#include <TestBound.h>

#include <QDirIterator>
#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

#include <atomic>
#include <memory>

using ZxshService::Row;

namespace {

// Account handed to every query; its hash must reach the server as a call value but never appear
// in debug output.
const Row Account{{"usercode", "u1"}, {"ssohash", "HASH-5a"}};

QByteArray gbk(const QString &text)
{
    // File names and CSV contents travel as GBK bytes, so the query has to decode them with the
    // same codec for the region name in an entry to match.
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// Five packs of a region, one with the download count "9+".
QByteArray packLines(const QString &prefix)
{
    QStringList lines;
    // For prefix "P" the lines run "P1,100,1,1,2" to "P5,500,1,5,9+"; queries() expects exactly
    // one row with dlcount 10, so "9+" is stored as 10 and the others as 2.
    for (int i = 1; i <= 5; ++i)
        lines << QStringLiteral("%1%2,%3,1,%4,%5").arg(prefix).arg(i).arg(100 * i).arg(i).arg(i == 5 ? "9+" : "2");
    // The final CRLF leaves an empty last line, which must not become a row: five lines give five
    // rows.
    return gbk(lines.join("\r\n") + "\r\n");
}

QString archiveReply(const QByteArray &archive)
{
    // rtnCode 1 marks a successful reply; base64 text is plain Latin-1, so fromLatin1 keeps it
    // intact.
    return QStringLiteral(R"({"rtnCode":1,"segInfo":"%1"})").arg(QString::fromLatin1(archive.toBase64()));
}

QString regionArchive(const QString &province, const QString &city, const QString &prefix)
{
    // The entry is named "<province>_<city>_packtj.csv"; as the "another region's file" row shows,
    // an entry for a region other than the one asked loads nothing.
    return archiveReply(StoredZip::build({{gbk(province + "_" + city + "_packtj.csv"), packLines(prefix)}}));
}

int packRows(const QString &where = "1=1")
{
    // The condition is pasted into the SQL text as it is; callers pass only fixed literals.
    return SqlTest::value("select count(*) from Pack_RealNum_tmp where " + where).toInt();
}

// Files left under a folder, recursively.
QStringList filesUnder(const QString &folder)
{
    QStringList found;
    // Hidden files count too, so a dot-file left behind by extraction also shows up as a leftover.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

class tst_QueryPackRealPnum : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void queries_data();
    void queries();
    void abortDuringTheCallLoadsNothing();
    void olderQueryFinishingLastLeavesTheNewerRegion();
    void statisticsTheQueryCannotStoreAreNotCurrent();
    void segmentStatisticsLoadTheirTable();

private:
    // Runs one query to its end; how often queryFinished() came. current, when given, takes its
    // last word on the table.
    int run(RealPnumQuery *query, const QString &province, const QString &city, bool *current = nullptr);

    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_QueryPackRealPnum::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_QueryPackRealPnum::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(ZxshService::pointAt(*m_server));
}

void tst_QueryPackRealPnum::cleanup()
{
    m_server.reset();
}

int tst_QueryPackRealPnum::run(RealPnumQuery *query, const QString &province, const QString &city, bool *current)
{
    // Shared and atomic: the slot runs on the query's own thread, and the counters must stay valid
    // even if the query emits after run() has given up waiting.
    auto finished = std::make_shared<std::atomic_int>(0);
    auto word = std::make_shared<std::atomic_bool>(false);
    connect(query, &RealPnumQuery::queryFinished, query,
            [finished, word](bool tableCurrent) {
                *word = tableCurrent;
                ++*finished;
            },
            Qt::DirectConnection);
    // The spy is set before start() so that a fast run's self-deletion is not missed.
    QSignalSpy destroyed(query, &QObject::destroyed);
    query->setAccountInfo(Account);
    query->setRegion(province, city);
    query->start(QThread::InheritPriority);
    // The query deletes itself when its run has ended.
    const bool ended = TestBound::waitForSignal(destroyed);
    if (current)
        *current = *word;
    // -1 tells a run that never ended apart from one that ended without any queryFinished().
    return ended ? finished->load() : -1;
}

void tst_QueryPackRealPnum::queries_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("rows");
    // The expected debug line for the row; an empty string means none is checked.
    QTest::addColumn<QString>("line");
    QTest::newRow("region archive") << regionArchive("广东", "深圳", "P") << 5 << QString();
    // A refused call is logged as the method name plus the server's memo, and it loads nothing.
    QTest::newRow("refused") << ZxshService::failure("无权限") << 0 << "getPackRealPnumInfo: \"无权限\"";
    QTest::newRow("not a zip") << archiveReply("no archive at all") << 0 << "Failed to open archive: ";
    QTest::newRow("entry climbing out")
        << archiveReply(StoredZip::build({{"../x.csv", packLines("X")}})) << 0 << "Extraction failed: ";
    QTest::newRow("100,000 entries") << archiveReply(StoredZip::manyEntries(100000)) << 0 << "Extraction failed: ";
    // A valid archive for another region: no error line and zero rows, yet the table counts as
    // current because it was emptied.
    QTest::newRow("another region's file") << regionArchive("北京", "北京", "B") << 0 << QString();
}

void tst_QueryPackRealPnum::queries()
{
    QFETCH(QString, reply);
    QFETCH(int, rows);
    QFETCH(QString, line);
    m_server->answerReturn("GetPackRealPnumInfo", reply);
    DebugCapture capture;
    bool current = false;
    // Exactly one queryFinished() comes for each run, whatever the reply.
    QCOMPARE(run(new QueryPackRealPnum, "广东", "深圳", &current), 1);
    // Emptied at least: no other region's statistics are left.
    QVERIFY(current);
    // The call carries province, city and hash, in that order.
    QCOMPARE(ZxshService::lastValues(*m_server, "GetPackRealPnumInfo"), (QStringList{"广东", "深圳", "HASH-5a"}));
    QCOMPARE(packRows(), rows);
    if (rows)
        QCOMPARE(packRows("dlcount = 10"), 1);
    if (!line.isEmpty())
        QCOMPARE(capture.lines().filter(line).size(), 1);
    QVERIFY(!capture.text().contains("HASH-5a"));
    // Nothing of the run stays behind, and nothing lands outside its folder.
    QCOMPARE(filesUnder(TempFolder::path()), QStringList());
    QVERIFY(!QFileInfo::exists(QDir::tempPath() + "/x.csv"));
    QVERIFY(!QFileInfo::exists(TempFolder::path() + "/x.csv"));
}

void tst_QueryPackRealPnum::abortDuringTheCallLoadsNothing()
{
    m_server->answerReturn("GetPackRealPnumInfo", regionArchive("广东", "深圳", "P"));
    QCOMPARE(run(new QueryPackRealPnum, "广东", "深圳"), 1);
    // Five rows are present first, so the aborted run's emptying can be seen.
    QCOMPARE(packRows(), 5);

    m_server->answerStall("GetPackRealPnumInfo");
    auto *query = new QueryPackRealPnum;
    // The timer fires once run() is waiting; waitForRequests(2) also counts the first query's
    // call, so the abort comes only after the stalled call has arrived.
    QTimer::singleShot(0, this, [this, query] {
        if (m_server->waitForRequests(2))
            query->abort();
    });
    QCOMPARE(run(query, "广东", "深圳"), 1);
    // The earlier region's rows are gone, and the aborted call loaded nothing.
    QCOMPARE(packRows(), 0);
}

void tst_QueryPackRealPnum::olderQueryFinishingLastLeavesTheNewerRegion()
{
    // 广东's reply comes slowly, 北京's at once.
    m_server->answerTrickle("GetPackRealPnumInfo", "province", "广东", regionArchive("广东", "深圳", "G"), 5);
    m_server->answerReturn("GetPackRealPnumInfo", "province", "北京", regionArchive("北京", "北京", "B"));
    auto *older = new QueryPackRealPnum;
    QSignalSpy olderGone(older, &QObject::destroyed);
    older->setAccountInfo(Account);
    older->setRegion("广东", "深圳");
    older->start(QThread::InheritPriority);
    // The older query's call must be in flight before the newer query starts.
    QVERIFY(m_server->waitForRequests(1));
    QCOMPARE(run(new QueryPackRealPnum, "北京", "北京"), 1);
    QCOMPARE(packRows("packid like 'B%'"), 5);
    KOV_WAIT_SIGNAL(olderGone);
    // After the older query ends, the newer region's five rows are still all the table holds: the
    // late reply neither replaced them nor added its own.
    QCOMPARE(packRows("packid like 'B%'"), 5);
    QCOMPARE(packRows(), 5);
}

// A table the query can neither empty nor load holds another region's statistics: the query says
// so, and they are what they were.
void tst_QueryPackRealPnum::statisticsTheQueryCannotStoreAreNotCurrent()
{
    m_server->answerReturn("GetPackRealPnumInfo", regionArchive("广东", "深圳", "G"));
    QCOMPARE(run(new QueryPackRealPnum, "广东", "深圳"), 1);
    QCOMPARE(packRows("packid like 'G%'"), 5);

    m_server->answerReturn("GetPackRealPnumInfo", regionArchive("北京", "北京", "B"));
    DebugCapture capture;
    bool current = true;
    {
        // Database writes fail while this object lives, which ends at the closing brace.
        const StorageFault readOnly(StorageFault::ReadOnly);
        QVERIFY(readOnly.isActive());
        // current starts true, so a false reading has to come from the query.
        QCOMPARE(run(new QueryPackRealPnum, "北京", "北京", &current), 1);
    }
    QVERIFY(!current);
    QCOMPARE(packRows("packid like 'G%'"), 5);
    QCOMPARE(capture.lines().filter("getPackRealPnumInfo: the table is not emptied").size(), 1);
    QCOMPARE(capture.lines().filter("getPackRealPnumInfo: the statistics are not stored").size(), 1);

    // Stored again, the next query's are.
    QCOMPARE(run(new QueryPackRealPnum, "北京", "北京", &current), 1);
    QVERIFY(current);
    QCOMPARE(packRows("packid like 'B%'"), 5);
    QCOMPARE(packRows(), 5);
}

void tst_QueryPackRealPnum::segmentStatisticsLoadTheirTable()
{
    QStringList lines;
    for (int i = 0; i < 3; ++i)
        lines << QStringLiteral("139000%1,1,2,3,4,5,6,7,8,9,10").arg(i);
    m_server->answerReturn("GetSegRealPnumInfo",
                           archiveReply(StoredZip::build({{gbk("广东_深圳_segtj.csv"), gbk(lines.join("\r\n"))}})));
    QCOMPARE(run(new QuerySegRealPnum, "广东", "深圳"), 1);
    QCOMPARE(SqlTest::value("select count(*) from SEG_RealNum_tmp").toInt(), 3);

    DebugCapture capture;
    m_server->answerReturn("GetSegRealPnumInfo", ZxshService::failure("无数据"));
    QCOMPARE(run(new QuerySegRealPnum, "广东", "深圳"), 1);
    // A refused segment call is logged as a system line with the "RespGetSegRealPnumInfo" prefix
    // and the memo.
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "RespGetSegRealPnumInfo \"无数据\""), 1);
}

QTEST_GUILESS_MAIN(tst_QueryPackRealPnum)
#include "tst_QueryPackRealPnum.moc"
