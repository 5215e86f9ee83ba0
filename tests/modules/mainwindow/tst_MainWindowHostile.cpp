#include <mainwindow/MainWindow.h>

#include "MainTestHelpers.h"

#include <DebugCapture.h>
#include <HostileCheck.h>
#include <HostileValues.h>
#include <HttpTestServer.h>
#include <SoapServiceTest.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QtTest>

#include <memory>

using namespace MainTest;

// The main window against a hostile service: what the services sent (the user code of the
// sign-on, the segment version, the heartbeat's answer) shows as text, and a heartbeat whose
// answer is too long or never ends fails within the (lowered) deadline.
class tst_MainWindowHostile : public SoapServiceTest
{
    Q_OBJECT

public:
    tst_MainWindowHostile() { qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>"); }

private slots:
    void serviceTextStaysText_data();
    void serviceTextStaysText();
    void heartBeatEndsAtItsBounds_data();
    void heartBeatEndsAtItsBounds();

private:
    void prepare(SoapTestServer &server) override;
};

void tst_MainWindowHostile::prepare(SoapTestServer &server)
{
    // The window's start-up download finds no server.
    QVERIFY(setConfig(QStringLiteral("appconfig_url"), HttpTestServer::refusedUrl(QStringLiteral("/a.xml"))));
    QVERIFY(pointServicesAt(server));
    server.answerReturn(QStringLiteral("chkBaseSegVersion"), reply(0));
    server.answerReturn(QStringLiteral("UserLogout"), reply(1));
    server.answerFault(QStringLiteral("GetUserSSO"), QStringLiteral("Server"), QStringLiteral("x"));
}

void tst_MainWindowHostile::serviceTextStaysText_data()
{
    QTest::addColumn<QString>("value");
    for (const auto &value : HostileValues::table())
        QTest::newRow(qPrintable(value.first)) << value.second;
}

void tst_MainWindowHostile::serviceTextStaysText()
{
    QFETCH(QString, value);
    const QString version = KOVDataBase::getSegVersion();
    QVERIFY(SqlTest::exec(QStringLiteral("update num.config set value=? where name='seg_version'"), {value}));
    auto window = std::make_unique<MainWindow>(false);
    window->show();
    HostileCheck check;

    window->onSegUpdated();
    window->onSSOLoginSucceed({{"userid", value}, {"usercode", value}, {"ssohash", "hash-A"}, {"username", value}});
    // A heartbeat answer that signs the user off.
    server().answerReturn(QStringLiteral("HeartBeat"), reply(-1));
    server().setHostile(value);
    window->onTimeOut();
    HostileCheck::settle();
    const QStringList offenders = check.findings();
    window->close();
    window.reset();
    QVERIFY(SqlTest::exec(QStringLiteral("update num.config set value=? where name='seg_version'"), {version}));
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

void tst_MainWindowHostile::heartBeatEndsAtItsBounds_data()
{
    QTest::addColumn<bool>("oversized"); // else trickled
    QTest::newRow("oversized") << true;
    QTest::newRow("trickled") << false;
}

void tst_MainWindowHostile::heartBeatEndsAtItsBounds()
{
    QFETCH(bool, oversized);
    if (oversized)
        server().answerOversized(QStringLiteral("HeartBeat"), 2 * 1024 * 1024);
    else
        server().answerTrickle(QStringLiteral("HeartBeat"), reply(1) + QString(4000, QLatin1Char(' ')), 50);
    auto window = std::make_unique<MainWindow>(false);
    window->show();
    window->onSSOLoginSucceed({{"userid", "1"}, {"usercode", "a"}, {"ssohash", "hash-A"}, {"username", "a"}});
    HostileCheck check;
    DebugCapture capture;
    window->onTimeOut();
    // The bound ended the call.
    const QString bound = oversized ? QStringLiteral("reply longer than") : QStringLiteral("no complete reply within");
    KOV_TRY_COMPARE(capture.lines().filter(bound).size(), 1);
    // A failed heartbeat leaves the user signed on, with nothing to say.
    QCOMPARE(check.answerer().answered(), 0);
    const QStringList findings = check.findings();
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
    window->close();
    window.reset();
}

KOV_WIDGET_TEST_MAIN(tst_MainWindowHostile)
#include "tst_MainWindowHostile.moc"
