#pragma once

#include "DbTestFixture.h"
#include "HostileService.h"
#include "SoapTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QObject>
#include <QString>
#include <QtTest>

#include <memory>

// The frame of a module's test of its service actions against a hostile service
// (HostileService): a private copy of the databases, for each row a fresh SOAP test server, and
// after each row the data folder of the signed-on user removed. A module's test derives from
// it, names the user in the constructor, points its clients at the server in prepare() and
// gives its actions.
class ServiceActionsTest : public QObject
{
    Q_OBJECT

protected:
    explicit ServiceActionsTest(const QString &userCode)
        : m_userCode(userCode)
    {
    }

    virtual QMap<QString, HostileService::Action> actions() const = 0;
    // Before each row: points the module's clients at server, answers the calls the actions
    // make besides their own as a well-behaved service does, and empties the tables they fill.
    virtual void prepare(SoapTestServer &server) = 0;

private slots:
    void initTestCase()
    {
        m_database = std::make_unique<DbTestFixture>();
        QVERIFY(m_database->isOpen());
    }

    void init()
    {
        m_server = std::make_unique<SoapTestServer>();
        prepare(*m_server);
    }

    void cleanup()
    {
        m_server.reset();
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../Data/") + m_userCode)
            .removeRecursively();
    }

    void serviceTextStaysText_data() { HostileService::addRows(actions().keys()); }

    void serviceTextStaysText() { HostileService::checkRow(*m_server, actions()); }

private:
    const QString m_userCode;
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};
