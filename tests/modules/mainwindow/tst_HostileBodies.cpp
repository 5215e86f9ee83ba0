#include <mainwindow/AutoDownload_p.h>
#include <mainwindow/DatabaseFiles.h>
#include <mainwindow/RestoreArchive.h>
#include <mainwindow/SplashPicture.h>

#include "MainTestHelpers.h"

#include <base/XmlBounds.h>
#include <core/services/DownloadLimits.h>
#include <database/KOVDataBase.h>
#include <soapcall/SoapLimits.h>

#include <ChildRow.h>
#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <HostileBodies.h>
#include <HttpTestServer.h>
#include <ScopedEnvironment.h>
#include <SoapTestServer.h>
#include <StoredZip.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace HostileBodies;
using namespace MainTest;

// The hostile bodies of a network path through what the main window fetches at start (the
// splash picture, the server parameters) and through the backup restore, each row in a child
// process: the download or refresh fails as on a lost connection and the restore refuses the
// archive, nothing is stored, and the process lives within its memory.
class tst_HostileBodies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startDownloadsStoreNothing_data();
    void startDownloadsStoreNothing();
    void serverParametersWithinTheBoundsAreStored();
    void splashPictureBombShowsTheBuiltInPicture_data();
    void splashPictureBombShowsTheBuiltInPicture();
    void backupOfManyEntriesIsRefused_data();
    void backupOfManyEntriesIsRefused();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_soap;
    std::unique_ptr<HttpTestServer> m_http;
};

void tst_HostileBodies::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_HostileBodies::init()
{
    m_soap = std::make_unique<SoapTestServer>();
    QVERIFY(pointServicesAt(*m_soap));
    m_http = std::make_unique<HttpTestServer>();
    QVERIFY(setConfig(QStringLiteral("appconfig_url"), m_http->url(QStringLiteral("/halvane/appconfig.xml"))));
    QVERIFY(KOVDataBase::updateSrvParam(QStringLiteral("vorn2"), {{QStringLiteral("old"), QStringLiteral("1")}}));
    QVERIFY(KOVDataBase::updateSrvParam(QStringLiteral("sso"), {{QStringLiteral("old"), QStringLiteral("1")}}));
    QDir(SplashPicture::cacheFolder()).removeRecursively();
}

void tst_HostileBodies::startDownloadsStoreNothing_data()
{
    QTest::addColumn<bool>("splash");
    QTest::addColumn<QString>("fault"); // of both parameter calls; "" for the splash rows
    addColumn();
    addRows(QStringLiteral("splash picture"), {Endless, Trickled, OverCap, GzipBomb, DeflateBomb}, true,
            QString());
    addRows(QStringLiteral("server parameters"), {Nested, QuadraticEntity, ExternalEntity}, false,
            QStringLiteral("XML refused"));
    // The DOM parser would read these: the fault naming the limit shows they never reach it.
    addRows(QStringLiteral("server parameters"), {WideElement}, false,
            QStringLiteral("XML refused: an element with more than %1 attributes")
                .arg(XmlBounds::MaxAttributes));
    addRows(QStringLiteral("server parameters"), {ManyElements}, false,
            QStringLiteral("XML refused: more than %1 nodes").arg(XmlBounds::MaxNodes));
}

// The splash download and the refresh of the server parameters run 2 s after start, with no
// user action.
void tst_HostileBodies::startDownloadsStoreNothing()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QFETCH(bool, splash);
    QFETCH(QString, fault);
    QFETCH(int, body);

    // The many elements must meet the reply cap and deadline of a real call, not the lowered
    // ones of hostile tests, which would end the calls before their megabytes are read.
    std::optional<ScopedEnvironment> cap;
    std::optional<ScopedEnvironment> deadline;
    if (body == ManyElements) {
        cap.emplace(SoapLimits::ReplyCapVariable, QByteArray());
        deadline.emplace(SoapLimits::DeadlineVariable, QByteArray());
    }
    DebugCapture debug;

    const QString path = QStringLiteral("/product/splash.jpg");
    const QString method = QStringLiteral("GetSysParam");
    if (splash) {
        if (body == OverCap)
            m_http->serve(path, QByteArray(int(DownloadLimits::splashCap()) + 1, 'x'), "image/jpeg");
        else if (body == GzipBomb || body == DeflateBomb)
            m_http->serveEncoded(path, contentEncoding(Body(body)), compressionBomb(Body(body)), "image/jpeg");
        else
            m_http->serveEndless(path, body == Trickled ? 50 : 0);
        m_soap->answerReturn(method, reply(1, QStringLiteral(",\"rs\":{\"a\":\"2\"}")));
    } else {
        m_http->serve(path, "picture bytes", "image/jpeg");
        m_soap->answerHttp(method, 200, "text/xml; charset=utf-8", xml(Body(body), SoapAnswer));
    }

    AutoDownload download;
    download.start();
    KOV_WAIT_THREAD(download);

    QCOMPARE(m_http->requests(), QStringList{path});
    QCOMPARE(m_soap->requests().size(), 2);
    if (splash) {
        QCOMPARE(QDir(SplashPicture::cacheFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("vorn2")).value(QStringLiteral("a")), QStringLiteral("2"));
    } else {
        const QMap<QString, QString> old{{QStringLiteral("old"), QStringLiteral("1")}};
        QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("vorn2")), old);
        QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("sso")), old);
        QCOMPARE(debug.lines().filter(fault).size(), 2);
    }
}

// A reply as wide as the bounds admit is read: both groups take its parameters (the
// workbench service's in "rs", the account service's by name).
void tst_HostileBodies::serverParametersWithinTheBoundsAreStored()
{
    KOV_RUN_ROW_IN_CHILD(400);
    m_http->serve(QStringLiteral("/product/splash.jpg"), "picture bytes", "image/jpeg");
    const QString parameters =
        reply(1, QStringLiteral(",\"rs\":{\"a\":\"2\"},\"heartBeatTime\":\"20\""));
    m_soap->answerHttp(QStringLiteral("GetSysParam"), 200, "text/xml; charset=utf-8",
                       xml(AtTheLimits, SoapAnswer, parameters.toUtf8()));

    AutoDownload download;
    download.start();
    KOV_WAIT_THREAD(download);

    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("vorn2")),
             (QMap<QString, QString>{{QStringLiteral("a"), QStringLiteral("2")}}));
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("sso")),
             (QMap<QString, QString>{{QStringLiteral("heartBeatTime"), QStringLiteral("20")}}));
}

void tst_HostileBodies::splashPictureBombShowsTheBuiltInPicture_data()
{
    addColumn();
    addRows(QString(), {PictureBomb});
}

// The download stores the picture as it came; the start and the close read its size first.
void tst_HostileBodies::splashPictureBombShowsTheBuiltInPicture()
{
    KOV_RUN_ROW_IN_CHILD(400);
    const QByteArray bomb = pictureBomb();
    QVERIFY(bomb.size() < DownloadLimits::splashCap());
    m_http->serve(QStringLiteral("/product/splash.jpg"), bomb, "image/png");
    m_soap->answerReturn(QStringLiteral("GetSysParam"), reply(1));

    AutoDownload download;
    download.start();
    KOV_WAIT_THREAD(download);
    QCOMPARE(QFileInfo(SplashPicture::cachedPath()).size(), qint64(bomb.size()));

    const QPixmap configured(KOVDataBase::getSplashImageName());
    QVERIFY(!configured.isNull());
    QCOMPARE(SplashPicture::load().size(), configured.size());
}

void tst_HostileBodies::backupOfManyEntriesIsRefused_data()
{
    addColumn();
    addRows(QString(), {ManyEntries});
}

void tst_HostileBodies::backupOfManyEntriesIsRefused()
{
    KOV_RUN_ROW_IN_CHILD(400);
    DatabaseFiles::setProgramFolder(m_database->programDir());
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("backup.bak"));
    QFile file(archive);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(StoredZip::manyEntries(100000));
    file.close();

    const QString folder = dir.filePath(QStringLiteral("dbbak"));
    QVERIFY(!RestoreArchive::stage(archive, folder, DbTestFixture::password()));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    for (const QString &name : DatabaseFiles::names())
        QVERIFY(!QFile::exists(DatabaseFiles::staged(name)));
}

KOV_WIDGET_TEST_MAIN(tst_HostileBodies)
#include "tst_HostileBodies.moc"
