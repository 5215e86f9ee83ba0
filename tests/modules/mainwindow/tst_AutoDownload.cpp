#include <mainwindow/AutoDownload_p.h>
#include <mainwindow/SplashPicture.h>

#include "MainTestHelpers.h"

#include <core/services/DownloadLimits.h>
#include <database/KOVDataBase.h>

#include <DbTestFixture.h>
#include <HttpTestServer.h>
#include <ScopedEnvironment.h>
#include <SoapTestServer.h>
#include <TestBound.h>

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using namespace MainTest;

class tst_AutoDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fetchesTheSplashThenRefreshes_data();
    void fetchesTheSplashThenRefreshes();
    void endsWithNothingListening();
    void abortEndsASplashDownloadWithoutEnd();
    void splashAddressUsesTheApplicationHost_data();
    void splashAddressUsesTheApplicationHost();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_soap;
};

void tst_AutoDownload::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_AutoDownload::init()
{
    m_soap = std::make_unique<SoapTestServer>();
    QVERIFY(pointServicesAt(*m_soap));
    QVERIFY(KOVDataBase::updateSrvParam(QStringLiteral("vorn2"), {{QStringLiteral("old"), QStringLiteral("1")}}));
    QVERIFY(KOVDataBase::updateSrvParam(QStringLiteral("sso"), {{QStringLiteral("old"), QStringLiteral("1")}}));
    QDir(SplashPicture::cacheFolder()).removeRecursively();
}

void tst_AutoDownload::fetchesTheSplashThenRefreshes_data()
{
    QTest::addColumn<bool>("testMode");
    QTest::addColumn<QString>("path");
    QTest::newRow("product") << false << "/product/splash.jpg";
    QTest::newRow("test mode") << true << "/test/splash.jpg";
}

void tst_AutoDownload::fetchesTheSplashThenRefreshes()
{
    QFETCH(bool, testMode);
    QFETCH(QString, path);
    HttpTestServer http;
    http.serve(path, "picture bytes", "image/jpeg");
    QVERIFY(setConfig(QStringLiteral("appconfig_url"), http.url(QStringLiteral("/halvane/appconfig.xml"))));
    m_soap->answerReturn(QStringLiteral("GetSysParam"), reply(1, QStringLiteral(",\"rs\":{\"a\":\"2\"},\"heartBeatTime\":\"9\"")));

    AutoDownload download;
    download.setStartMode(testMode);
    download.start();
    KOV_WAIT_THREAD(download);

    QCOMPARE(http.requests(), QStringList{path});
    QFile picture(SplashPicture::cachedPath());
    QVERIFY(picture.open(QIODevice::ReadOnly));
    QCOMPARE(picture.readAll(), QByteArray("picture bytes"));
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("vorn2")).value(QStringLiteral("a")), QStringLiteral("2"));
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("sso")).value(QStringLiteral("heartBeatTime")), QStringLiteral("9"));
}

void tst_AutoDownload::endsWithNothingListening()
{
    QVERIFY(setConfig(QStringLiteral("appconfig_url"), HttpTestServer::refusedUrl(QStringLiteral("/a.xml"))));
    m_soap.reset();
    const QMap<QString, QString> stored = KOVDataBase::getSrvParam(QStringLiteral("sso"));

    AutoDownload download;
    download.start();
    KOV_WAIT_THREAD(download);
    QVERIFY(QDir(SplashPicture::cacheFolder()).exists());
    QVERIFY(!QFile::exists(SplashPicture::cachedPath()));
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("sso")), stored);
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("vorn2")), stored);
}

void tst_AutoDownload::abortEndsASplashDownloadWithoutEnd()
{
    HttpTestServer http;
    // A body that keeps coming, so the stall's time-out never comes, and a deadline past the
    // test's bound: only the abort can end the download before the thread's wait gives up.
    http.serveEndless(QStringLiteral("/product/splash.jpg"), 1000, "image/jpeg");
    const ScopedEnvironment noDeadline(DownloadLimits::FileDeadlineVariable,
                                       QByteArray::number(TestBound::pastTheBoundMs()));
    QVERIFY(setConfig(QStringLiteral("appconfig_url"), http.url(QStringLiteral("/halvane/appconfig.xml"))));

    AutoDownload download;
    download.start();
    KOV_TRY_COMPARE(http.requests().size(), 1);
    QElapsedTimer clock;
    clock.start();
    download.abort();
    KOV_WAIT_THREAD(download);
    qInfo("the download ended %lld ms after the abort", clock.elapsed());
    // Nothing after the abort: no server parameters were asked for.
    QVERIFY(m_soap->requests().isEmpty());
    QVERIFY(!QFile::exists(SplashPicture::cachedPath()));
}

void tst_AutoDownload::splashAddressUsesTheApplicationHost_data()
{
    QTest::addColumn<QString>("appconfig");
    QTest::addColumn<QString>("url");
    QTest::newRow("no port") << "http://apps.example/halvane/appconfig.xml" << "http://apps.example:86/product/splash.jpg";
    QTest::newRow("port") << "http://apps.example:8080/x.xml" << "http://apps.example:8080/product/splash.jpg";
}

void tst_AutoDownload::splashAddressUsesTheApplicationHost()
{
    QFETCH(QString, appconfig);
    QFETCH(QString, url);
    QVERIFY(setConfig(QStringLiteral("appconfig_url"), appconfig));
    QCOMPARE(AutoDownload::splashUrl(false), url);
}

QTEST_GUILESS_MAIN(tst_AutoDownload)
#include "tst_AutoDownload.moc"
