#include <rec/FormRec.h>

#include "RecService.h"

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <HostileCheck.h>
#include <HostileService.h>
#include <LifetimeProbe.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <database/TempFolder.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

namespace {

const QMap<QString, QString> Account{{"usercode", "u1"}, {"ssohash", "S-5ec2e7"}};

} // namespace

// The recommendation page against a hostile service (what the replies hold shows as text; a
// reply too long or never ending fails within the lowered deadline) and deleted or signed
// off while its download waits (it returns at once, and no thread is left running).
class tst_RecServiceActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageAgainstAHostileService_data();
    void pageAgainstAHostileService();
    void endedDuringTheDownload_data();
    void endedDuringTheDownload();

private:
    QTemporaryDir m_temp;
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_RecServiceActions::initTestCase()
{
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // Threads Qt makes once per process, at the first page and request, are no leak.
    SoapTestServer server;
    QVERIFY(RecService::pointAt(server));
    FormRec page;
    page.setAccountInfo(Account);
    QVERIFY(server.waitForRequests(1));
    QTest::qWait(200);
}

void tst_RecServiceActions::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(RecService::pointAt(*m_server));
}

void tst_RecServiceActions::cleanup()
{
    m_server.reset();
}

void tst_RecServiceActions::pageAgainstAHostileService_data()
{
    HostileService::addColumns();
    HostileService::addRows(QString());
}

void tst_RecServiceActions::pageAgainstAHostileService()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    HostileService::answer(*m_server, "GetRecommendSeg",
                           RecService::reply(1, RecService::zip({{"rec.csv", RecService::csv(12)}})), kind, value);
    const int threads = LifetimeProbe::threadCount();

    HostileCheck check;
    {
        FormRec page;
        page.show();
        page.setAccountInfo(Account);
        QVERIFY(m_server->waitForRequests(1));
        // The download ends, whatever the reply; the lowered deadline cuts a trickled one.
        QVERIFY(LifetimeProbe::waitForThreads(threads));
        if (kind == QLatin1String("trickle"))
            KOV_TRY_VERIFY(m_server->cutAnswers() > 0);
        HostileCheck::settle();
        const QStringList offenders = check.findings();
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
    }
}

void tst_RecServiceActions::endedDuringTheDownload_data()
{
    QTest::addColumn<bool>("signOff"); // else delete the page
    QTest::newRow("page deleted") << false;
    QTest::newRow("signed off") << true;
}

void tst_RecServiceActions::endedDuringTheDownload()
{
    QFETCH(bool, signOff);
    m_server->answerStall("GetRecommendSeg");
    const int threads = LifetimeProbe::threadCount();
    auto page = std::make_unique<FormRec>();
    page->show();
    page->setAccountInfo(Account);
    QVERIFY(m_server->waitForRequests(1));
    const int requests = m_server->requests().size();
    DebugCapture capture;
    QElapsedTimer clock;
    clock.start();
    if (signOff)
        page->setAccountInfo({});
    else
        page.reset();
    qInfo("the page let go of its download in %lld ms", clock.elapsed());
    QTest::qWait(200);
    QCOMPARE(m_server->requests().size(), requests);
    page.reset();
    QVERIFY(LifetimeProbe::waitForThreads(threads));
    // The sign-off or the deletion ended the call: no deadline or watchdog did.
    QCOMPARE(DebugCapture::countTransportFaults(capture.lines()), 0);
}

KOV_WIDGET_TEST_MAIN(tst_RecServiceActions)
#include "tst_RecServiceActions.moc"
