/*
 * Tests SegmentUpdate runs against a local SOAP test server. Each test scripts answers for the
 * service methods, runs a SegmentUpdate thread to its end, and compares the ordered list of
 * reports it emitted, then checks the requests the server saw and the database state. One
 * DbTestFixture, opened in initTestCase, holds the database for every test. init starts a fresh
 * server for each test function, and cleanup stops it and requires that no run folder is left in
 * the private temporary folder. Helpers build the JSON answer text, one-file zip archives as
 * Base64, and the expected "<code> <text>" report strings.
 */
#include <numchk-client/SegmentUpdate.h>

#include <database/KOVDataBase.h>
#include <database/TempFolder.h>
#include <kovzip/Zip.h>

#include <DaysAround.h>
#include <DbTestFixture.h>
#include <GbkTestFile.h>
#include <ServiceTestHelpers.h>
#include <SoapTestServer.h>
#include <SqlTestHelpers.h>
#include <StoredZip.h>
#include <TestBound.h>

#include <QDate>
#include <QDir>
#include <QMutex>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace numchk;

namespace {

// Messages the update emits, compared word for word with its reports. Finished is not a message of
// the update; it is the marker Reports records when updateFinished fires.
const QString Checking = QStringLiteral("正在检测号段库是否有更新...");
const QString Installing = QStringLiteral("正在安装号段数据库...");
const QString UpToDate = QStringLiteral("您的号段库已经更新至最新版本!");
const QString NoNetwork = QStringLiteral("网络连接不可用!");
const QString UpgradeFailed = QStringLiteral("号段升级过程中发生错误，无法升级!");
const QString Expired = QStringLiteral("软件版本已经过期，请立即升级至新版本!");
const QString Downloading = QStringLiteral("正在下载最新的号段信息...");
const QString Finished = QStringLiteral("finished");

QString progress(const QString &message, int code)
{
    // Formats a report the same way Reports records updateProgress, code first: progress(UpToDate,
    // 1) gives "1 " followed by the text, so expected lists and recorded lists match exactly.
    return QString::number(code) + QLatin1Char(' ') + message;
}

// Everything a SegmentUpdate reports, in order, as "<code> <text>", "newNumbers <count>" and
// "finished". Recorded on the worker thread as it is emitted.
class Reports
{
public:
    explicit Reports(SegmentUpdate &update)
    {
        // DirectConnection runs each lambda on the worker thread at the moment of emission, so the
        // list keeps emission order and the test thread needs no event loop; that is why add()
        // locks. The update is the context object, so the connections end when it is destroyed.
        QObject::connect(&update, &SegmentUpdate::updateProgress, &update,
                         [this](QString message, int code) { add(progress(message, code)); },
                         Qt::DirectConnection);
        QObject::connect(&update, &SegmentUpdate::newNumbers, &update,
                         [this](QString count) { add(QStringLiteral("newNumbers ") + count); },
                         Qt::DirectConnection);
        QObject::connect(&update, &SegmentUpdate::updateFinished, &update,
                         [this] { add(Finished); }, Qt::DirectConnection);
    }

    QStringList list() const
    {
        // Returns a copy under the lock, so the test may read while the worker is still appending.
        QMutexLocker lock(&m_mutex);
        return m_list;
    }

private:
    void add(const QString &report)
    {
        QMutexLocker lock(&m_mutex);
        m_list.append(report);
    }

    // Mutable so that the const list() can lock it.
    mutable QMutex m_mutex;
    QStringList m_list;
};

// One whole run of a new SegmentUpdate; its reports.
QStringList runOnce(SegmentUpdateMethod method, const QString &key = QString(),
                    const QString &value = QString())
{
    SegmentUpdate update;
    update.setMethod(method);
    // An empty key leaves the update without a parameter, which the base-update and check tests
    // rely on.
    if (!key.isEmpty())
        update.setPara(key, value);
    // Attached before start() so that no report emitted early in the run is missed.
    Reports reports(update);
    update.start();
    // The list is read only after the thread has ended, within TestBound's wait, so it holds the
    // whole run.
    TestBound::waitForThread(update, QStringLiteral("the segment update"));
    return reports.list();
}

// A zip archive holding one file at its top level, as Base64 text.
QString archiveBase64(const QString &fileName, const QByteArray &content)
{
    // Each step that fails returns an empty string, which callers reject with
    // QVERIFY(!archive.isEmpty()); the folder and its files go away when dir leaves scope.
    QTemporaryDir dir;
    const QString file = dir.path() + QLatin1Char('/') + fileName;
    const QString archive = dir.path() + QStringLiteral("/a.zip");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        return QString();
    out.close();
    Zip zip;
    if (zip.createArchive(archive, true) != Zip::Ok)
        return QString();
    const bool added = zip.addFiles({file}, Zip::CompressionLevel(12)) == Zip::Ok;
    // Closed even when adding failed, and before the archive is read back, so the file on disk is
    // complete.
    zip.closeArchive();
    QFile in(archive);
    if (!added || !in.open(QIODevice::ReadOnly))
        return QString();
    // Base64 text is plain ASCII, so Latin-1 conversion loses nothing and the text can sit inside
    // a JSON string.
    return QString::fromLatin1(in.readAll().toBase64());
}

QString reply(int code, const QString &more = QString())
{
    // The extra keys go after rtnMemo, which is why key() starts with a comma: reply(1,
    // key("newNum", "3")) gives {"rtnCode":1,"rtnMemo":"m","newNum":"3"}. Values are inserted
    // without escaping, so they must hold no quote or backslash.
    return QStringLiteral("{\"rtnCode\":%1,\"rtnMemo\":\"m\"%2}").arg(code).arg(more);
}

QString key(const QString &name, const QString &value)
{
    return QStringLiteral(",\"%1\":\"%2\"").arg(name, value);
}

// The run folders left in the private temporary folder.
QStringList runFolders()
{
    // cleanup expects this to be empty after every test, so each run, including failed and aborted
    // ones, must remove the folder it unpacked into.
    return QDir(TempFolder::path()).entryList({QStringLiteral("segupdate-*")},
                                              QDir::AllEntries | QDir::NoDotAndDotDot);
}

// Three base-table lines of segment, province, city and area code, written as GBK with CRLF for
// the first-install and oversized-archive cases.
const QStringList BaseLines = {
    QStringLiteral("1380000,广东,深圳,0755"),
    QStringLiteral("1380001,广东,深圳,0755"),
    QStringLiteral("1390000,北京,北京,010"),
};

} // namespace

class tst_SegmentUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void checkStep_data();
    void checkStep();
    void currentVersionRunsBothSteps();
    void newVersionInstallsTheBaseTable_data();
    void newVersionInstallsTheBaseTable();
    void serverDown_data();
    void serverDown();
    void abortDuringDownloadStopsBeforeInstalling();
    void downloadWithoutArchiveFailsToUnpack();
    void archivePastUnpackLimitsFailsAndChangesNothing_data();
    void archivePastUnpackLimitsFailsAndChangesNothing();
    void dynamicStep_data();
    void dynamicStep();
    void dynamicUpdatesOfSeveralAreasAtOnce();
    void querySingleSegment_data();
    void querySingleSegment();
    void unknownMethodOnlyFinishes();

private:
    // Lives for the whole test case; every test reads and changes the same database.
    std::unique_ptr<DbTestFixture> m_database;
    // Recreated for each test function, so scripted answers and recorded requests never carry over
    // between tests.
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_SegmentUpdate::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // Every run reaches the service through the default client configuration; the port text
    // "86" means the service port, which the setting points at the test server.
    QVERIFY(KOVDataBase::updateClientConfig({}, "127.0.0.1", "86"));
    // The tests send and compare this installed version, so the fixture must already hold one.
    QVERIFY(!KOVDataBase::getSegVersion().isEmpty());
}

void tst_SegmentUpdate::init()
{
    m_server = ServiceTest::startServer();
}

void tst_SegmentUpdate::cleanup()
{
    // A failing QCOMPARE here fails the test function that just ran, tying any leftover run folder
    // to it.
    m_server.reset();
    QCOMPARE(runFolders(), QStringList());
}

void tst_SegmentUpdate::checkStep_data()
{
    QTest::addColumn<QString>("answer"); // "" answers a SOAP fault
    QTest::addColumn<QStringList>("reports");

    // The check alone always begins with Checking and ends with Finished; the row decides only the
    // report between them, and for a newer version also the newNumbers count taken from newNum.
    QTest::newRow("current") << reply(0) << QStringList{progress(Checking, 0), progress(UpToDate, 1), Finished};
    QTest::newRow("newer")
        << reply(1, key("newVersion", "V2") + key("newNum", "3"))
        << QStringList{progress(Checking, 0), "newNumbers 3",
                       progress("发现新版本V2,版本号发生变化，需要升级号段库信息！", 0), Finished};
    QTest::newRow("version invalid")
        << reply(-1) << QStringList{progress(Checking, 0), progress("号段当前版本号非法!", -2), Finished};
    QTest::newRow("other code")
        << reply(2) << QStringList{progress(Checking, 0), progress("检测版本过程中发生错误，无法升级!", -3), Finished};
    // An answer that is not JSON is treated like an unknown rtnCode: both report -3.
    QTest::newRow("not a reply")
        << "<html/>" << QStringList{progress(Checking, 0), progress("检测版本过程中发生错误，无法升级!", -3), Finished};
    // An empty answer makes the server send a SOAP fault, which the update reports as no network
    // with code -1.
    QTest::newRow("fault") << "" << QStringList{progress(Checking, 0), progress(NoNetwork, -1), Finished};
}

// The check alone never downloads, whatever it finds.
void tst_SegmentUpdate::checkStep()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, reports);
    if (answer.isEmpty())
        m_server->answerFault("chkBaseSegVersion", "Server", "busy");
    else
        m_server->answerReturn("chkBaseSegVersion", answer);

    QCOMPARE(runOnce(CheckBaseVersion), reports);
    // Exactly one request, carrying the installed version as its only argument.
    const QVector<SoapTestServer::Request> seen = m_server->requests();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().arguments,
             (QVector<QPair<QString, QString>>{{"version", KOVDataBase::getSegVersion()}}));
}

void tst_SegmentUpdate::currentVersionRunsBothSteps()
{
    m_server->answerReturn("chkBaseSegVersion", reply(0));
    m_server->answerReturn("DlBaseSegInfo", reply(0));
    // UpdateBaseSeg runs the check and then the download step; with rtnCode 0 both report Checking
    // followed by UpToDate, and nothing is installed.
    QCOMPARE(runOnce(UpdateBaseSeg),
             QStringList({progress(Checking, 0), progress(UpToDate, 1), progress(Checking, 0),
                          progress(UpToDate, 1), Finished}));
    QCOMPARE(m_server->requests().size(), 2);
}

void tst_SegmentUpdate::newVersionInstallsTheBaseTable_data()
{
    QTest::addColumn<bool>("emptyTable");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("installs");

    // One segment-shaped line in place of the delivered table: no update shrinks it so.
    QTest::newRow("one line over the delivered table")
        << false << QStringList{QStringLiteral("1380000,广东,深圳,0755")} << false;
    QTest::newRow("first install") << true << BaseLines << true;
}

void tst_SegmentUpdate::newVersionInstallsTheBaseTable()
{
    QFETCH(bool, emptyTable);
    QFETCH(QStringList, lines);
    QFETCH(bool, installs);
    // Deleting every row of num.mseg gives the first-install row an empty base table to fill.
    if (emptyTable)
        QVERIFY(SqlTest::exec(QStringLiteral("delete from num.mseg")));
    const QString installed = KOVDataBase::getSegVersion();
    const int count = KOVDataBase::getSegCount();
    // The archive holds baseseg.csv, GBK encoded with CRLF line ends, as the download step
    // expects.
    const QString archive = archiveBase64("baseseg.csv", GbkTestFile::encode(lines, "\r\n"));
    QVERIFY(!archive.isEmpty());
    m_server->answerReturn("chkBaseSegVersion", reply(1, key("newVersion", "V2") + key("newNum", "3")));
    m_server->answerReturn("DlBaseSegInfo", reply(1, key("newVersion", "V2") + key("baseSegInfo", archive)));

    // The download message repeats the version and count from the check answer ("V2", 3); only the
    // last report before Finished depends on whether the install is accepted.
    QCOMPARE(runOnce(UpdateBaseSeg),
             QStringList({progress(Checking, 0), "newNumbers 3",
                          progress("发现新版本V2,版本号发生变化，需要升级号段库信息！", 0),
                          progress("正在下载新版本V2,共3个号段...", 0), progress(Installing, 0),
                          installs ? progress(UpToDate, 1) : progress(UpgradeFailed, -3),
                          Finished}));

    const QVector<SoapTestServer::Request> seen = m_server->requests();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(1).method, QString("DlBaseSegInfo"));
    // The download request sends the version installed before the run, not the new one.
    QCOMPARE(seen.at(1).arguments, (QVector<QPair<QString, QString>>{{"version", installed}}));
    if (!installs) {
        // A refused install leaves both the version and the row count as they were.
        QCOMPARE(KOVDataBase::getSegVersion(), installed);
        QCOMPARE(KOVDataBase::getSegCount(), count);
        return;
    }
    QCOMPARE(KOVDataBase::getSegVersion(), QString("V2"));
    QCOMPARE(KOVDataBase::getSegCount(), 3);
    // The installed line for segment 1380001 gives back province, city and area code.
    QCOMPARE(KOVDataBase::getCityBySegment("1380001"), QStringList({"广东", "深圳", "0755"}));
}

void tst_SegmentUpdate::serverDown_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QStringList>("reports");

    QTest::newRow("base update")
        << int(UpdateBaseSeg)
        << QStringList{progress(Checking, 0), progress(NoNetwork, -1), progress(Checking, 0),
                       progress(UpgradeFailed, -3), Finished};
    QTest::newRow("dynamic update")
        << int(UpdateDynamicSeg) << QStringList{progress(Downloading, 0), progress(NoNetwork, -1), Finished};
    QTest::newRow("segment query") << int(QuerySingleSeg) << QStringList{progress(NoNetwork, -1), Finished};
}

void tst_SegmentUpdate::serverDown()
{
    QFETCH(int, method);
    QFETCH(QStringList, reports);
    // Listening and then closing frees a local port that nothing listens on, so every call to it
    // is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    qputenv("KOV_SERVICE_PORT", QByteArray::number(port));

    const QString version = KOVDataBase::getSegVersion();
    const int count = KOVDataBase::getSegCount();
    // Every row gets the areacode parameter. The base update then reports no network for its check
    // and a failed upgrade for its download step, and nothing in the database changes.
    QCOMPARE(runOnce(SegmentUpdateMethod(method), "areacode", "0755"), reports);
    QCOMPARE(KOVDataBase::getSegVersion(), version);
    QCOMPARE(KOVDataBase::getSegCount(), count);
}

// The call under way runs to its end; the archive it brought is neither unpacked nor
// installed, and the flag also stops a later run of the same object.
void tst_SegmentUpdate::abortDuringDownloadStopsBeforeInstalling()
{
    const QString version = KOVDataBase::getSegVersion();
    const int count = KOVDataBase::getSegCount();
    const QString archive = archiveBase64("baseseg.csv", GbkTestFile::encode({"1500000,上海,上海,021"}));
    m_server->answerReturn("chkBaseSegVersion", reply(1, key("newVersion", "V7") + key("newNum", "1")));
    // The download answer is sent slowly, so abort() can arrive while the call is still running.
    m_server->answerTrickle("DlBaseSegInfo", reply(1, key("newVersion", "V7") + key("baseSegInfo", archive)), 5);

    SegmentUpdate update;
    Reports reports(update);
    update.start();
    // A second request means the download call has begun, which is the moment the abort must hit.
    QVERIFY(m_server->waitForRequests(2));
    QCOMPARE(m_server->requests().size(), 2);
    update.abort();
    KOV_WAIT_THREAD(update);
    // mid(3) skips the three check reports. Installing is still reported, but no outcome report
    // follows before Finished.
    QCOMPARE(reports.list().mid(3),
             QStringList({progress("正在下载新版本V7,共1个号段...", 0), progress(Installing, 0), Finished}));

    // A second start of the same object with a fresh answer still stops after Installing, because
    // the abort flag stays set; start() without setMethod follows the base-update path, as the
    // reports show.
    m_server->answerReturn("DlBaseSegInfo", reply(1, key("newVersion", "V7") + key("baseSegInfo", archive)));
    update.start();
    KOV_WAIT_THREAD(update);
    QCOMPARE(reports.list().mid(reports.list().size() - 2), QStringList({progress(Installing, 0), Finished}));
    QCOMPARE(KOVDataBase::getSegVersion(), version);
    QCOMPARE(KOVDataBase::getSegCount(), count);
}

void tst_SegmentUpdate::downloadWithoutArchiveFailsToUnpack()
{
    const QString version = KOVDataBase::getSegVersion();
    m_server->answerReturn("chkBaseSegVersion", reply(0));
    // rtnCode 1 without baseSegInfo: there is no archive to unpack, so the step reports Installing
    // and then fails with -3, keeping the version.
    m_server->answerReturn("DlBaseSegInfo", reply(1, key("newVersion", "V9")));
    QCOMPARE(runOnce(UpdateBaseSeg),
             QStringList({progress(Checking, 0), progress(UpToDate, 1), progress(Checking, 0),
                          progress(Installing, 0), progress(UpgradeFailed, -3), Finished}));
    QCOMPARE(KOVDataBase::getSegVersion(), version);
}

void tst_SegmentUpdate::archivePastUnpackLimitsFailsAndChangesNothing_data()
{
    QTest::addColumn<QString>("archive");

    // A small archive of a base file padded with zeros to one byte above 64 MiB.
    QByteArray content = GbkTestFile::encode(BaseLines, "\r\n");
    // The zero padding compresses to almost nothing, so the Base64 archive stays under 1 MiB while
    // unpacking past the 64 MiB cap.
    content.resize(64 * 1024 * 1024 + 1);
    const QString large = archiveBase64("baseseg.csv", content);
    QVERIFY(!large.isEmpty());
    QVERIFY(large.size() < 1024 * 1024);
    QTest::newRow("past the size cap") << large;
    // The second limit is the entry count, not the size.
    QTest::newRow("100,000 entries") << QString::fromLatin1(StoredZip::manyEntries(100000).toBase64());
}

void tst_SegmentUpdate::archivePastUnpackLimitsFailsAndChangesNothing()
{
    QFETCH(QString, archive);
    const QString version = KOVDataBase::getSegVersion();
    const int count = KOVDataBase::getSegCount();
    m_server->answerReturn("chkBaseSegVersion", reply(0));
    m_server->answerReturn("DlBaseSegInfo", reply(1, key("newVersion", "V9") + key("baseSegInfo", archive)));

    QCOMPARE(runOnce(UpdateBaseSeg),
             QStringList({progress(Checking, 0), progress(UpToDate, 1), progress(Checking, 0),
                          progress(Installing, 0), progress(UpgradeFailed, -3), Finished}));
    QCOMPARE(KOVDataBase::getSegVersion(), version);
    QCOMPARE(KOVDataBase::getSegCount(), count);
}

void tst_SegmentUpdate::dynamicStep_data()
{
    QTest::addColumn<QString>("answer"); // "" answers a SOAP fault
    QTest::addColumn<QString>("report");

    QTest::newRow("current") << reply(0) << progress(UpToDate, 1);
    QTest::newRow("client expired") << reply(-3) << progress(Expired, -3);
    // The area-invalid and signature-wrong codes, -1 and -2, both end in UpgradeFailed with code
    // -2.
    QTest::newRow("area invalid") << reply(-1) << progress(UpgradeFailed, -2);
    QTest::newRow("signature wrong") << reply(-2) << progress(UpgradeFailed, -2);
    QTest::newRow("fault") << "" << progress(NoNetwork, -1);
}

void tst_SegmentUpdate::dynamicStep()
{
    QFETCH(QString, answer);
    QFETCH(QString, report);
    if (answer.isEmpty())
        m_server->answerFault("DlDySegInfo", "Server", "busy");
    else
        m_server->answerReturn("DlDySegInfo", answer);

    QCOMPARE(runOnce(UpdateDynamicSeg, "areacode", "0731"),
             QStringList({progress(Downloading, 0), report, Finished}));
    // The parameter key is "areacode", but the service argument it becomes is "areaCode".
    QCOMPARE(m_server->requests().first().arguments.first(), qMakePair(QString("areaCode"), QString("0731")));
    // A failed or up-to-date dynamic run records no last-check date for the area.
    QVERIFY(KOVDataBase::getCitySegLastCheckDate("0731").isEmpty());
}

// Each run unpacks in a folder of its own, so each area's figures go in under its own code.
void tst_SegmentUpdate::dynamicUpdatesOfSeveralAreasAtOnce()
{
    struct Area
    {
        QString code;
        QString city;
        QString figures;
    };
    const QVector<Area> areas = {
        {"0755", "深圳", "1380000,60,20,10,10,500,5,3"}, {"010", "北京", "1390000,30,50,10,10,300,3,1"},
        {"021", "上海", "1500000,40,40,10,10,200,2,4"},  {"020", "广州", "1370000,50,30,10,10,100,1,5"},
        {"0571", "杭州", "1860000,70,10,10,10,600,6,6"}, {"028", "成都", "1330000,80,10,5,5,700,7,7"},
    };
    QStringList baseLines;
    for (const Area &area : areas)
        baseLines << area.figures.left(7) + ",某省," + area.city + "," + area.code;
    const QString baseFile = m_database->programDir() + "/base.csv";
    QVERIFY(GbkTestFile::write(baseFile, baseLines));
    QVERIFY(KOVDataBase::updateBaseSegInfo("V2", baseFile));
    QCOMPARE(KOVDataBase::getSegCount(), areas.size());

    std::vector<std::unique_ptr<SegmentUpdate>> updates;
    std::vector<std::unique_ptr<Reports>> reports;
    for (const Area &area : areas) {
        const QString archive = archiveBase64("dynamicseg.csv", GbkTestFile::encode({area.figures}));
        // Answers are keyed by the areaCode argument, so concurrent requests each get their own
        // area's archive whatever order they arrive in.
        m_server->answerReturn("DlDySegInfo", "areaCode", area.code, reply(1, key("segChkInfo", archive)));
        updates.push_back(std::make_unique<SegmentUpdate>());
        updates.back()->setMethod(UpdateDynamicSeg);
        updates.back()->setPara("areacode", area.code);
        reports.push_back(std::make_unique<Reports>(*updates.back()));
    }
    // Opened before the runs and closed after them, so the recorded check dates can be compared
    // against the days the runs spanned.
    DaysAround days;
    // Every update is started before any is waited on, so the runs overlap and their run folders
    // must not collide.
    for (const auto &update : updates)
        update->start();
    for (const auto &update : updates)
        KOV_WAIT_THREAD(*update);
    days.close();

    const QStringList done = {progress(Downloading, 0), progress(Installing, 0), progress(UpToDate, 1), Finished};
    for (int i = 0; i < areas.size(); ++i) {
        QCOMPARE(reports.at(i)->list(), done);
        const QString checked = KOVDataBase::getCitySegLastCheckDate(areas.at(i).code);
        QVERIFY2(days.holds(QDate::fromString(checked, "yyyy-MM-dd")), qPrintable(checked));
        // Each city holds only its own figures, read back with a trailing comma.
        QCOMPARE(KOVDataBase::getSegmentDynamicByCityAll(areas.at(i).city), QStringList{areas.at(i).figures + ","});
    }
}

void tst_SegmentUpdate::querySingleSegment_data()
{
    QTest::addColumn<QString>("answer"); // "" answers a SOAP fault
    QTest::addColumn<QStringList>("reports");

    // When a segment is found, the segChkInfo text itself is the report, with code 1.
    QTest::newRow("found") << reply(1, key("segChkInfo", "实号 60%")) << QStringList{progress("实号 60%", 1), Finished};
    QTest::newRow("no data") << reply(0) << QStringList{progress("没有该号段的数据!", 0), Finished};
    QTest::newRow("segment invalid") << reply(-1) << QStringList{progress("号段非法!", -1), Finished};
    QTest::newRow("signature wrong") << reply(-2) << QStringList{progress("认证码错误!", -2), Finished};
    QTest::newRow("client expired") << reply(-3) << QStringList{progress(Expired, -3), Finished};
    // An unrecognised rtnCode reports nothing before Finished.
    QTest::newRow("other code") << reply(7) << QStringList{Finished};
    QTest::newRow("fault") << "" << QStringList{progress(NoNetwork, -1), Finished};
}

void tst_SegmentUpdate::querySingleSegment()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, reports);
    if (answer.isEmpty())
        m_server->answerFault("GetDySeg", "Server", "busy");
    else
        m_server->answerReturn("GetDySeg", answer);

    QCOMPARE(runOnce(QuerySingleSeg, "seg", "1380013"), reports);
    QCOMPARE(m_server->requests().first().arguments.first(), qMakePair(QString("seg"), QString("1380013")));
}

void tst_SegmentUpdate::unknownMethodOnlyFinishes()
{
    const QString stamp = QStringLiteral("^\"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\" ");
    // The stamp matches a quoted date and time; both debug lines are marked as expected so they do
    // not reach the test log.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(stamp + "Segment Update Finish, Elapsed Time \\d{4,}$"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(stamp + "SegmentUpdate Destroyed\\.$"));
    // A method value outside the ones tested above makes the run only finish, sending no request.
    QCOMPARE(runOnce(SegmentUpdateMethod(4)), QStringList({Finished}));
    QVERIFY(m_server->requests().isEmpty());
}

QTEST_GUILESS_MAIN(tst_SegmentUpdate)
#include "tst_SegmentUpdate.moc"
