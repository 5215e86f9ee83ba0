#include "UserServiceActions.h"

#include <DialogAnswerer.h>
#include <LifetimeProbe.h>
#include <WidgetTest.h>

#include <QtTest>

using namespace UserTest;

// The account pages deleted while one of their calls waits on a stalled service: no crash,
// the delete returns at once, the call returns within the (lowered) deadline and nothing
// more is sent for the page that went.
class tst_UserLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageDeletedDuringItsCall_data();
    void pageDeletedDuringItsCall();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_UserLifetime::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    // Threads Qt makes once per process, at the first request, are no leak.
    SoapTestServer server;
    server.answerReturn(QStringLiteral("ChgUserPwd"), Refusal);
    QVERIFY(pointServiceAt(server));
    DialogAnswerer answerer;
    std::vector<std::unique_ptr<QWidget>> owner;
    actions().value(QStringLiteral("password change")).run(owner);
}

void tst_UserLifetime::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServiceAt(*m_server));
}

void tst_UserLifetime::cleanup()
{
    m_server.reset();
}

void tst_UserLifetime::pageDeletedDuringItsCall_data()
{
    QTest::addColumn<QString>("action");
    for (const QString &name : actions().keys()) {
        // The registration belongs to no page.
        if (name != QLatin1String("registration"))
            QTest::newRow(qPrintable(name)) << name;
    }
}

void tst_UserLifetime::pageDeletedDuringItsCall()
{
    QFETCH(QString, action);
    const Action chosen = actions().value(action);
    for (const QString &method : chosen.methods)
        m_server->answerStall(method);
    const int threads = LifetimeProbe::threadCount();

    DialogAnswerer answerer;
    std::vector<std::unique_ptr<QWidget>> owner;
    const LifetimeProbe::Outcome outcome = LifetimeProbe::run(
        [&] { chosen.run(owner); },
        [&] {
            for (const auto &request : m_server->requests()) {
                if (chosen.methods.contains(request.method))
                    return true;
            }
            return false;
        },
        [&] { owner.clear(); }, [&] { return m_server->requests().size(); });

    QVERIFY(outcome.stalled);
    QVERIFY(outcome.returned);
    QVERIFY2(outcome.actionMs < 1000, qPrintable(QString::number(outcome.actionMs)));
    QVERIFY2(outcome.returnMs < 5000, qPrintable(QString::number(outcome.returnMs)));
    QCOMPARE(outcome.requestsAfter, outcome.requestsAtAction);
    // Nothing about the page that went is shown.
    QCOMPARE(answerer.answered(), 0);
    QVERIFY(LifetimeProbe::waitForThreads(threads));
}

KOV_WIDGET_TEST_MAIN(tst_UserLifetime)
#include "tst_UserLifetime.moc"
