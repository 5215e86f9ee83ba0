#include <numchk-client/NumChkLink.h>

#include <SoapTestServer.h>

#include <QElapsedTimer>
#include <QtTest>

// Slow: waits for the product's watchdog (a tick every 15 s, abort after 11 s of silence).
class tst_NumChkLinkStall : public QObject
{
    Q_OBJECT

private slots:
    void stalledServerIsAbortedByTheWatchdog();
};

void tst_NumChkLinkStall::stalledServerIsAbortedByTheWatchdog()
{
    SoapTestServer server;
    server.answerStall("GetCostInfo");
    qputenv("KOV_SERVICE_PORT", QByteArray::number(server.port()));
    numchk::NumChkLink link("127.0.0.1", "80");

    // The watchdog's line: no deadline (120 s) ended the call.
    QTest::ignoreMessage(QtDebugMsg, "\"Network transport error (5): Operation canceled\"");
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(link.getCostInfo("a", "b", "c"), QString(""));
    const qint64 elapsed = clock.elapsed();
    // Not before the stall limit.
    QVERIFY2(elapsed >= 11000, qPrintable(QString::number(elapsed)));
}

QTEST_GUILESS_MAIN(tst_NumChkLinkStall)
#include "tst_NumChkLinkStall.moc"
