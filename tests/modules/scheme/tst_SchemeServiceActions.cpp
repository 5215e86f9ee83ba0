#include <scheme/FormHelpme.h>

#include "SegmentTestHelpers.h"

#include <database/KOVDataBase.h>

#include <DbTestFixture.h>
#include <HostileCheck.h>
#include <HostileService.h>
#include <LifetimeProbe.h>
#include <SoapTestServer.h>
#include <WidgetTest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace SegmentTest;

// The scheme builder's segment query against a hostile or stalled service: what the reply
// holds shows as text, a reply that is too long or never ends fails within the (lowered)
// deadline, and the page deleted during the query goes without waiting for it.
class tst_SchemeServiceActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void segmentQueryAgainstAHostileService_data();
    void segmentQueryAgainstAHostileService();
    void pageDeletedDuringTheQuery();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_SchemeServiceActions::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    KOVDataBase::updateClientConfig({}, "127.0.0.1", "86");
}

void tst_SchemeServiceActions::init()
{
    m_server = std::make_unique<SoapTestServer>();
    qputenv("KOV_SERVICE_PORT", QByteArray::number(m_server->port()));
    m_server->answerReturn("DlDySegInfo", reply(0));
    m_server->answerReturn("chkBaseSegVersion", reply(0));
    m_server->answerReturn("DlBaseSegInfo", reply(0));
}

void tst_SchemeServiceActions::cleanup()
{
    m_server.reset();
}

void tst_SchemeServiceActions::segmentQueryAgainstAHostileService_data()
{
    HostileService::addColumns();
    HostileService::addRows(QString());
}

void tst_SchemeServiceActions::segmentQueryAgainstAHostileService()
{
    QFETCH(QString, kind);
    QFETCH(QString, value);
    HostileService::answer(*m_server, "GetDySeg", reply(1, ",\"segChkInfo\":\"1344567,61,20,10,9,150,70,3\""), kind,
                           value);

    FormHelpme page;
    page.show();
    HostileCheck check;
    auto *add = page.findChild<QPushButton *>("pushButtonQuick");
    QTest::keyClicks(page.findChild<QLineEdit *>("lineEditSeg"), "1344567");
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(add->isEnabled(), 10000);
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(100);
    const QStringList offenders = check.findings();
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

void tst_SchemeServiceActions::pageDeletedDuringTheQuery()
{
    m_server->answerStall("GetDySeg");
    const int threads = LifetimeProbe::threadCount();
    auto *page = new FormHelpme;
    page->show();
    QTest::keyClicks(page->findChild<QLineEdit *>("lineEditSeg"), "1344567");
    QTest::mouseClick(page->findChild<QPushButton *>("pushButtonQuick"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 5000);
    QElapsedTimer clock;
    clock.start();
    delete page;
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // The query's thread ends at the (lowered) deadline, by itself.
    QVERIFY(LifetimeProbe::waitForThreads(threads, 5000));
    QCOMPARE(m_server->requests().size(), 1);
}

KOV_WIDGET_TEST_MAIN(tst_SchemeServiceActions)
#include "tst_SchemeServiceActions.moc"
