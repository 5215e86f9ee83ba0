/*
 * Tests AutoSyncData, a thread that downloads the recommendation archive from the SOAP service
 * once for each account map it is handed. It loads the archive's CSV into SEG_rec and emits
 * dataSync. One database fixture serves every test, and TMPDIR points into a temporary directory
 * so that leftover files can be checked. Each test gets a fresh SoapTestServer whose default reply
 * is a 12-line archive. runPass starts one pass and waits for it to end. The failure rows show
 * that a bad reply leaves the table as it was but still emits dataSync once.
 */
#include <rec/AutoSyncData.h>

#include "RecService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <StoredZip.h>
#include <TestBound.h>

#include <database/TempFolder.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Row = QMap<QString, QString>;

namespace {

// The sign-on hash here is also used to check that it never shows up in the captured debug output.
const Row Account{{"usercode", "u1"}, {"ssohash", "S-5ec2e7"}};

} // namespace

class tst_AutoSyncData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signedInMapDownloadsAndLoadsTheRecommendations();
    void everyMapHandedOverDownloadsOnce();
    void mapWithoutUserCodeMakesNoCall();
    void failuresKeepTheTable_data();
    void failuresKeepTheTable();
    void firstCsvInNameOrderIsLoaded();
    void signingOutEndsAStalledDownload();
    void destructorLogs();

private:
    // Returns false if the thread has not finished within the TestBound limit, so QVERIFY fails
    // instead of hanging.
    static bool runPass(AutoSyncData &thread);
    // Builds paths under TempFolder::path(), where the downloaded archive and the extracted CSV
    // are checked for leftovers.
    static QString temp(const QString &name) { return TempFolder::path() + "/" + name; }

    QTemporaryDir m_temp;
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_AutoSyncData::initTestCase()
{
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_AutoSyncData::init()
{
    // The table is emptied for each test, so a count of 12 can only come from this test's own
    // passes.
    QVERIFY(SqlTest::exec("delete from SEG_rec"));
    // A new server for each test makes request counts start at zero. cleanup drops it again.
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(RecService::pointAt(*m_server));
    // Default reply: code 1 and one REC.CSV of 12 lines. Code 1 counts as success and the lines
    // get loaded.
    m_server->answerReturn("GetRecommendSeg", RecService::reply(1, RecService::zip({{"REC.CSV", RecService::csv(12)}})));
}

void tst_AutoSyncData::cleanup()
{
    m_server.reset();
}

bool tst_AutoSyncData::runPass(AutoSyncData &thread)
{
    thread.startPass();
    return TestBound::waitForThread(thread, QStringLiteral("the pass"));
}

void tst_AutoSyncData::signedInMapDownloadsAndLoadsTheRecommendations()
{
    AutoSyncData thread;
    QSignalSpy synced(&thread, &AutoSyncData::dataSync);
    thread.setAccountInfo(Account);
    DebugCapture capture;
    QVERIFY(runPass(thread));
    QCOMPARE(m_server->requests().size(), 1);
    QStringList values;
    for (const auto &argument : m_server->requests().first().arguments)
        values << argument.second;
    // The request carries five arguments in this order: a version string, the app hash, the
    // account's sign-on hash, and two empty values.
    QCOMPARE(values, (QStringList{"7.8.6", KOVDataBase::getAppHash(), "S-5ec2e7", "", ""}));
    QCOMPARE(RecService::recommendations(), 12);
    // All 12 segments belong to the same city, yet the city lookup returns 10 "seg" values.
    QCOMPARE(KOVDataBase::getSegRecInfosByCity("广州").values("seg").size(), 10);
    // The downloaded zip and the extracted CSV are both deleted after loading.
    QVERIFY(!QFile::exists(temp("kov_recseg.zip")));
    QVERIFY(!QFile::exists(temp("kovtemp/rec/REC.CSV")));
    QCOMPARE(synced.size(), 1);
    QVERIFY(!capture.text().contains("S-5ec2e7"));

    // Nothing changed: the next pass downloads nothing.
    QVERIFY(runPass(thread));
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(synced.size(), 1);
}

void tst_AutoSyncData::everyMapHandedOverDownloadsOnce()
{
    AutoSyncData thread;
    QSignalSpy synced(&thread, &AutoSyncData::dataSync);
    thread.setAccountInfo(Account);
    QVERIFY(runPass(thread));
    // Handing over an identical map triggers another download: a pass fetches once per
    // setAccountInfo call, not once per change in the map.
    thread.setAccountInfo(Account);
    QVERIFY(runPass(thread));
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(synced.size(), 2);
}

void tst_AutoSyncData::mapWithoutUserCodeMakesNoCall()
{
    AutoSyncData thread;
    QSignalSpy synced(&thread, &AutoSyncData::dataSync);
    // An empty usercode means no request is sent and dataSync is not emitted.
    thread.setAccountInfo({{"usercode", ""}, {"ssohash", "S-5ec2e7"}});
    QVERIFY(runPass(thread));
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(synced.size(), 0);
}

void tst_AutoSyncData::failuresKeepTheTable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("debugLine"); // start of the line written, "" for none
    QTest::newRow("code -1") << -1 << RecService::zip({{"REC.CSV", RecService::csv(3)}}) << "";
    QTest::newRow("entry climbing out") << 1 << RecService::zip({{"ok.txt", "x"}, {"../x.csv", RecService::csv(3)}})
                                        << "AutoSyncData::extractZipFile Extraction failed: ";
    QTest::newRow("no csv") << 1 << RecService::zip({{"rec.txt", RecService::csv(3)}}) << "";
    QTest::newRow("no archive") << 1 << QByteArray("not a zip") << "AutoSyncData::extractZipFile Failed to open archive: ";
    // An archive with 100,000 entries is also refused by extraction, and it logs the same line.
    QTest::newRow("100,000 entries") << 1 << StoredZip::manyEntries(100000)
                                     << "AutoSyncData::extractZipFile Extraction failed: ";
}

void tst_AutoSyncData::failuresKeepTheTable()
{
    QFETCH(int, code);
    QFETCH(QByteArray, archive);
    QFETCH(QString, debugLine);
    AutoSyncData thread;
    thread.setAccountInfo(Account);
    // The first pass loads the default 12 rows, so the failing pass can be seen to leave them in
    // place.
    QVERIFY(runPass(thread));
    QCOMPARE(RecService::recommendations(), 12);

    m_server->answerReturn("GetRecommendSeg", RecService::reply(code, archive));
    QSignalSpy synced(&thread, &AutoSyncData::dataSync);
    thread.setAccountInfo(Account);
    DebugCapture capture;
    QVERIFY(runPass(thread));
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(RecService::recommendations(), 12);
    // dataSync is emitted once even though the download or extraction failed.
    QCOMPARE(synced.size(), 1);
    QVERIFY(!QFile::exists(m_temp.path() + "/x.csv"));
    QVERIFY(!QFile::exists(temp("kovtemp/x.csv")));
    if (!debugLine.isEmpty()) {
        // Exactly one line is logged while the capture is active. startsWith is used because the
        // line ends with details about the failure.
        QCOMPARE(capture.lines().size(), 1);
        QVERIFY2(capture.lines().first().startsWith(debugLine), qPrintable(capture.lines().first()));
    }
}

void tst_AutoSyncData::firstCsvInNameOrderIsLoaded()
{
    // Code 0 is accepted too. The 4-line a.csv is loaded rather than B.CSV, which is the first
    // only under a case-insensitive name order, since "B" sorts before "a" by byte.
    m_server->answerReturn("GetRecommendSeg",
                           RecService::reply(0, RecService::zip({{"B.CSV", RecService::csv(5)}, {"a.csv", RecService::csv(4)}})));
    AutoSyncData thread;
    thread.setAccountInfo(Account);
    QVERIFY(runPass(thread));
    QCOMPARE(RecService::recommendations(), 4);
}

void tst_AutoSyncData::signingOutEndsAStalledDownload()
{
    AutoSyncData thread;
    thread.setAccountInfo(Account);
    QVERIFY(runPass(thread));
    // The stalled answer keeps the second request open, so the pass blocks inside the download.
    m_server->answerStall("GetRecommendSeg");
    QSignalSpy synced(&thread, &AutoSyncData::dataSync);
    thread.setAccountInfo(Account);
    thread.startPass();
    // Waits until the second request has reached the server, so the sign-out really lands during
    // the download.
    QVERIFY(m_server->waitForRequests(2));
    DebugCapture capture;
    QElapsedTimer clock;
    clock.start();
    thread.setAccountInfo({});
    thread.stopSync();
    // The thread ends only because stopSync is called after the account is cleared.
    KOV_WAIT_THREAD(thread);
    qInfo("the pass ended %lld ms after the sign-out", clock.elapsed());
    // The sign-out ended the call: no deadline or watchdog did.
    QCOMPARE(DebugCapture::countTransportFaults(capture.lines()), 0);
    // The table stays at the earlier 12 rows, and the interrupted pass still emits dataSync once.
    QCOMPARE(RecService::recommendations(), 12);
    QCOMPARE(synced.size(), 1);
}

void tst_AutoSyncData::destructorLogs()
{
    DebugCapture capture;
    // Creating and deleting at once checks that the destructor alone writes its system line.
    delete new AutoSyncData;
    QCOMPARE(DebugCapture::countSystemLines(capture.lines(), "FormRec.AutoSyncData Destroyed."), 1);
}

QTEST_GUILESS_MAIN(tst_AutoSyncData)
#include "tst_AutoSyncData.moc"
