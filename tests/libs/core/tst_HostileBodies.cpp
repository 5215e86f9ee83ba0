#include <core/services/CacheWebPage_p.h>
#include <core/services/DownloadLimits.h>
#include <core/services/UpdateSysDb.h>
#include <core/services/VersionCheck.h>
#include <core/services/WebCachePaths_p.h>

#include <base/XmlBounds.h>
#include <database/KOVDataBase.h>

#include <ChildRow.h>
#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <HostileBodies.h>
#include <HttpTestServer.h>
#include <SqlTestHelpers.h>

#include <QDirIterator>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace HostileBodies;

namespace {

// Every row of the tables the configuration refresh writes.
QStringList configurationRows()
{
    QStringList rows;
    for (const char *table : {"config", "ad", "page_ad", "corp_prefix", "client_config"}) {
        QSqlQuery query(QSqlDatabase::database());
        query.exec(QStringLiteral("select * from sys.%1").arg(QLatin1String(table)));
        while (query.next()) {
            QStringList values{QLatin1String(table)};
            for (int i = 0; i < query.record().count(); ++i)
                values.append(query.value(i).toString());
            rows.append(values.join(QLatin1Char('|')));
        }
    }
    rows.sort();
    return rows;
}

// Every file below root, relative to it (a download's temporary files included).
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Serves the body of an endless, trickled, over-long or compressed row at path; cap is the
// reader's.
void serve(HttpTestServer &server, const QString &path, Body body, qint64 cap)
{
    if (body == Endless)
        server.serveEndless(path);
    else if (body == Trickled)
        server.serveEndless(path, 50);
    else if (body == GzipBomb || body == DeflateBomb)
        server.serveEncoded(path, contentEncoding(body), compressionBomb(body));
    else
        server.serve(path, QByteArray(int(cap) + 1, 'x'));
}

// Serves the body of a row as the configuration and the version document.
bool serveDocument(HttpTestServer &server, const QString &path, Body body)
{
    if (body == Endless || body == Trickled || body == OverCap || body == GzipBomb || body == DeflateBomb)
        serve(server, path, body, DownloadLimits::documentCap());
    else
        server.serve(path, xml(body, Document), "text/xml");
    return SqlTest::setConfig(QStringLiteral("dataconfig_url"), server.url(path))
           && SqlTest::setConfig(QStringLiteral("appconfig_url"), server.url(path));
}

} // namespace

// The hostile bodies of a network path through the configuration and version documents and
// the web cache, each row in a child process: the reader fails as it fails on a lost
// connection, stores nothing, and the process lives within its memory.
class tst_HostileBodies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void documentIsRefusedAndNothingStored_data();
    void documentIsRefusedAndNothingStored();
    void documentWithinTheBoundsIsRead_data();
    void documentWithinTheBoundsIsRead();
    void longestListsAreStored();
    void webCacheStoresNothingPastItsBounds_data();
    void webCacheStoresNothingPastItsBounds();
    void pageReferencesAreFetchedFromThePageHost_data();
    void pageReferencesAreFetchedFromThePageHost();

private:
    DbTestFixture m_db;
};

void tst_HostileBodies::initTestCase()
{
    QVERIFY(m_db.isOpen());
}

void tst_HostileBodies::documentIsRefusedAndNothingStored_data()
{
    QTest::addColumn<bool>("configuration");
    QTest::addColumn<QString>("refusal"); // why the parse was refused; "" when no text came
    addColumn();
    const QString xmlRefused = QStringLiteral("XML refused");
    const QString wide = QStringLiteral("XML refused: an element with more than %1 attributes")
                             .arg(XmlBounds::MaxAttributes);
    const QString many = QStringLiteral("XML refused: more than %1 nodes").arg(XmlBounds::MaxNodes);
    for (const bool configuration : {true, false}) {
        const QString prefix = configuration ? QStringLiteral("configuration") : QStringLiteral("version");
        addRows(prefix, {Nested, QuadraticEntity, ExternalEntity}, configuration, xmlRefused);
        // The DOM parser refuses it, in one pass as the check does.
        addRows(prefix, {EncodingWords}, configuration, QString());
        addRows(prefix, {Endless, Trickled, OverCap, GzipBomb, DeflateBomb}, configuration, QString());
        // The DOM parser would read these: the refusal naming the limit shows they never reach it.
        addRows(prefix, {WideElement}, configuration, wide);
        addRows(prefix, {ManyElements}, configuration, many);
    }
}

void tst_HostileBodies::documentIsRefusedAndNothingStored()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QFETCH(bool, configuration);
    QFETCH(QString, refusal);
    QFETCH(int, body);

    HttpTestServer server;
    const QString path = QStringLiteral("/halvane/document.xml");
    QVERIFY(serveDocument(server, path, Body(body)));
    const QStringList stored = configurationRows();
    QLoggingCategory::setFilterRules(QStringLiteral("kov.core.document.debug=true"));
    DebugCapture debug;

    if (configuration) {
        UpdateSysDb update;
        QVERIFY(!update.updateDataBase());
    } else {
        // Read, the document would offer a forced update to 9.9.9.
        VersionCheck check;
        QVERIFY(!check.needUpdate());
    }
    QCOMPARE(server.requests(), QStringList{path});
    QCOMPARE(configurationRows(), stored);
    if (!refusal.isEmpty())
        QVERIFY2(debug.text().contains(refusal), qPrintable(debug.text()));
}

void tst_HostileBodies::documentWithinTheBoundsIsRead_data()
{
    QTest::addColumn<bool>("configuration");
    addColumn();
    addRows(QStringLiteral("configuration"), {AtTheLimits, UndeclaredPrefix, UnknownEncoding, XGbkEncoding},
            true);
    addRows(QStringLiteral("version"), {AtTheLimits, UndeclaredPrefix, PaddedVersions}, false);
}

void tst_HostileBodies::documentWithinTheBoundsIsRead()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QFETCH(bool, configuration);
    QFETCH(int, body);

    HttpTestServer server;
    QVERIFY(serveDocument(server, QStringLiteral("/halvane/document.xml"), Body(body)));
    if (configuration) {
        UpdateSysDb update;
        QVERIFY(update.updateDataBase());
        QCOMPARE(KOVDataBase::getLocalBannerAd(), QStringLiteral("banner"));
    } else {
        VersionCheck check;
        QVERIFY(check.needUpdate());
    }
}

// Every entry of a document of 10,000 in each of its four lists is stored.
void tst_HostileBodies::longestListsAreStored()
{
    KOV_RUN_ROW_IN_CHILD(400);
    HttpTestServer server;
    QVERIFY(serveDocument(server, QStringLiteral("/halvane/document.xml"), LongestLists));
    UpdateSysDb update;
    QVERIFY(update.updateDataBase());
    QCOMPARE(KOVDataBase::getLocalBannerAd(), QStringLiteral("banner"));
    // The clients' table holds the default client too.
    const QList<QPair<const char *, int>> tables{
        {"ad", 10000}, {"page_ad", 10000}, {"corp_prefix", 10000}, {"client_config", 10001}};
    for (const auto &table : tables) {
        QSqlQuery query(QSqlDatabase::database());
        QVERIFY(query.exec(QStringLiteral("select count(*) from sys.%1").arg(QLatin1String(table.first))));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), table.second);
    }
}

void tst_HostileBodies::webCacheStoresNothingPastItsBounds_data()
{
    QTest::addColumn<bool>("page");
    addColumn();
    const std::initializer_list<Body> bodies{Endless, Trickled, OverCap, GzipBomb, DeflateBomb};
    addRows(QStringLiteral("page"), bodies, true);
    addRows(QStringLiteral("picture of the page"), bodies, false);
}

void tst_HostileBodies::webCacheStoresNothingPastItsBounds()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QFETCH(bool, page);
    QFETCH(int, body);

    HttpTestServer server;
    const QString pagePath = QStringLiteral("/ads/page.html");
    const QString picturePath = QStringLiteral("/ads/img/logo.png");
    if (page)
        serve(server, pagePath, Body(body), DownloadLimits::webPageCap());
    else
        server.serve(pagePath, "<img src=\"img/logo.png\">");
    if (!page)
        serve(server, picturePath, Body(body), DownloadLimits::webFileCap());

    QTemporaryDir root;
    const QString pageUrl = server.url(pagePath);
    CacheWebPage cache(pageUrl, root.path());
    cache.downloadPage();

    const QString pageFile = WebCachePaths::pageFolderName(pageUrl) + QStringLiteral("/ads/page.html");
    // The page, with its reply's type beside it.
    QCOMPARE(filesBelow(root.path()), page ? QStringList() : QStringList({pageFile, WebCachePaths::typeFile(pageFile)}));
    QCOMPARE(server.requests(), page ? QStringList{pagePath} : QStringList({pagePath, picturePath}));
}

void tst_HostileBodies::pageReferencesAreFetchedFromThePageHost_data()
{
    addColumn();
    addRows(QString(), {ForeignHostPage});
}

// The page "http://xlocalhost/x": removing its file name wherever it occurs would make the
// host "localhost". The test server is the proxy of every address, so it sees the hosts.
void tst_HostileBodies::pageReferencesAreFetchedFromThePageHost()
{
    HttpTestServer server;
    const QString pageUrl = QStringLiteral("http://xlocalhost/x");
    server.serve(pageUrl, "<img src=\"img/a1.png\"><link href=\"css/x.css\">");
    server.serve(QStringLiteral("http://xlocalhost/img/a1.png"), "A1", "image/png");
    server.serve(QStringLiteral("http://xlocalhost/css/x.css"), "X", "text/css");
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));

    QTemporaryDir root;
    CacheWebPage cache(pageUrl, root.path());
    cache.downloadPage();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));

    QCOMPARE(server.requests(), QStringList({pageUrl, "http://xlocalhost/img/a1.png",
                                             "http://xlocalhost/css/x.css"}));
    const QString folder = WebCachePaths::pageFolderName(pageUrl) + QLatin1Char('/');
    QCOMPARE(filesBelow(root.path()),
             QStringList({folder + "css/x.css", folder + "img/a1.png", folder + "x", WebCachePaths::typeFile(folder + "x")}));
}

QTEST_GUILESS_MAIN(tst_HostileBodies)
#include "tst_HostileBodies.moc"
