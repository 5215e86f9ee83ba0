#include "UserServiceActions.h"

#include <DialogAnswerer.h>
#include <HostileService.h>
#include <RichTextCheck.h>
#include <WidgetTest.h>

#include <database/KOVDataBase.h>

#include <QElapsedTimer>
#include <QtTest>

using namespace UserTest;

// Every service action of the account pages against a hostile service: whatever a reply
// holds is shown as text, and a reply that is too long or never ends fails within the
// (lowered) deadline.
class tst_UserHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void serviceTextStaysText_data();
    void serviceTextStaysText();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_UserHostile::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
}

void tst_UserHostile::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServiceAt(*m_server));
}

void tst_UserHostile::cleanup()
{
    m_server.reset();
}

void tst_UserHostile::serviceTextStaysText_data()
{
    QTest::addColumn<QString>("action");
    HostileService::addColumns();
    for (const QString &name : actions().keys())
        HostileService::addRows(name, name);
}

void tst_UserHostile::serviceTextStaysText()
{
    QFETCH(QString, action);
    QFETCH(QString, kind);
    QFETCH(QString, value);
    const Action chosen = actions().value(action);
    for (const QString &method : chosen.methods)
        HostileService::answer(*m_server, method, chosen.reply, kind, value);

    RichTextCheck check;
    DialogAnswerer answerer;
    check.watch(answerer);
    std::vector<std::unique_ptr<QWidget>> owner;
    QElapsedTimer clock;
    clock.start();
    chosen.run(owner);
    QTest::qWait(100);
    const qint64 elapsed = clock.elapsed();
    const QStringList offenders = check.findings();

    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
    QVERIFY(m_server->requests().size() >= 1);
    // The lowered deadline (2 s) ends a call that does not end by itself: the trickled answer
    // needs over 50 s to arrive whole (4,000 bytes and more, 4 bytes every 50 ms).
    if (kind == QLatin1String("trickle"))
        QVERIFY2(elapsed < 50000, qPrintable(QString::number(elapsed)));
}

KOV_WIDGET_TEST_MAIN(tst_UserHostile)
#include "tst_UserHostile.moc"
