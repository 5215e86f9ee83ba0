#include "UserServiceActions.h"

#include <HostileService.h>
#include <WidgetTest.h>

#include <database/KOVDataBase.h>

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
    HostileService::addRows(actions().keys());
}

void tst_UserHostile::serviceTextStaysText()
{
    HostileService::checkRow(*m_server, actions());
}

KOV_WIDGET_TEST_MAIN(tst_UserHostile)
#include "tst_UserHostile.moc"
