#pragma once

#include "DbTestFixture.h"
#include "SoapTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QString>
#include <QtTest>

#include <memory>

// The frame of a module's test against the SOAP test server: a private copy of the databases,
// for each row a fresh server, and after each row the data folder of the signed-on user
// removed. A test derives from it, names the user whose folder its pages fill in the
// constructor (none for pages that keep no folder) and points its clients at the server in
// prepare().
class SoapServiceTest : public QObject
{
    Q_OBJECT

protected:
    explicit SoapServiceTest(const QString &userCode = QString())
        : m_userCode(userCode)
    {
    }

    // Before each row: points the module's clients at server, answers the calls the row makes
    // besides its own as a well-behaved service does, and empties the tables they fill.
    virtual void prepare(SoapTestServer &server) = 0;

    SoapTestServer &server() { return *m_server; }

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
        // Without a user the path would name the whole data folder, the databases' copies too.
        if (!m_userCode.isEmpty())
            QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../Data/") + m_userCode)
                .removeRecursively();
    }

private:
    const QString m_userCode;
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};
