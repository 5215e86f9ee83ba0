#pragma once

#include "BrowserStandIn.h"
#include "DbTestFixture.h"
#include "HttpTestServer.h"
#include "SoapTestServer.h"
#include "WidgetLifetime.h"

#include <core/widgets/BrowserLink.h>
#include <shared/common/ClickGuard.h>

#include <QDesktopServices>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The frame of a module's lifetime test (WidgetLifetime): a private copy of the databases, a
// browser stand-in for the desktop's http and https links, a fixed clock for the click guards,
// for each row a fresh SOAP test server (and, for a module that loads web pages, a page server
// whose "/account" must not be asked for after the end), and a folder where a row's save
// dialog is answered; a row ends with no file there, since the result never came. A module's
// test derives from it, points its clients at the servers in prepare() and gives its actions.
class LifetimeTest : public QObject
{
    Q_OBJECT

protected:
    enum class Pages { None, Served };

    explicit LifetimeTest(Pages pages)
        : m_servePages(pages == Pages::Served)
    {
    }

    // The actions by name; savePath is where a save dialog saves (empty while the rows are
    // made).
    virtual QMap<QString, WidgetLifetime::Action> actions(const QString &savePath) = 0;
    // Before each row: points the module's clients at server() (and pages()) and answers the
    // calls the actions make as a well-behaved service does.
    virtual void prepare() = 0;
    // Once, with the servers of a row: makes what Qt and the web view make once per process,
    // at the first request and page, so that their threads do not count as left running.
    virtual void warmUp() = 0;

    SoapTestServer &server() { return *m_server; }
    HttpTestServer &pages() { return *m_pages; }
    QString filesPath() const { return m_files.path(); }
    // The method the current row's call waits on.
    QString stalledMethod() const { return m_stalledMethod; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        m_database = std::make_unique<DbTestFixture>();
        QVERIFY(m_database->isOpen());
        qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
        BrowserLink::setStandIn(&m_browser);
        ClickGuard::setClock([] { return QDateTime(QDate(2024, 3, 1), QTime(10, 0)); });
        init();
        warmUp();
        cleanup();
    }

    void init()
    {
        m_server = std::make_unique<SoapTestServer>();
        if (m_servePages)
            m_pages = std::make_unique<HttpTestServer>();
        prepare();
        m_browser.opened.clear();
    }

    void cleanup()
    {
        m_server.reset();
        m_pages.reset();
    }

    void endedDuringACall_data() { WidgetLifetime::addRows(actions(QString())); }

    void endedDuringACall()
    {
        QFETCH(QString, action);
        QFETCH(bool, deleted);
        const QString savePath = m_files.filePath(QStringLiteral("result.zip"));
        const WidgetLifetime::Action current = actions(savePath).value(action);
        m_stalledMethod = current.method;
        WidgetLifetime::endDuringTheCall(*m_server, current, deleted, m_browser.opened, m_pages.get());
        // Nothing was written for the result that did not come.
        QVERIFY(!QFile::exists(savePath));
    }

private:
    const bool m_servePages;
    QTemporaryDir m_files;
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
    std::unique_ptr<HttpTestServer> m_pages;
    BrowserStandIn m_browser;
    QString m_stalledMethod;
};
