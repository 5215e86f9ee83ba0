/*
 * Tests how the server parameter groups are refreshed through a SOAP test server. Each case queues
 * GetSysParam answers keyed by the expected authCode signature, then calls the refresh functions.
 * It then checks two things: the requests the server received, and what the database holds for
 * each group afterwards. Because init seeds every group with Stored, a group that was not replaced
 * still reads back as Stored.
 */
#include <mainwindow/SysParamRefresh_p.h>

#include "MainTestHelpers.h"

#include <database/KOVDataBase.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <HeldDatabase.h>
#include <SoapTestServer.h>

#include <QtTest>

#include <memory>
#include <optional>

using namespace MainTest;

namespace {

// The src text each GetSysParam request must carry; both signatures below are built from it.
const QString Version = QStringLiteral("hv-7.8.6");

// The vorn groups are signed with the syspara auth code, and the sso group with the seg auth code.
QString vornSignature()
{
    return md5(Version + KOVDataBase::getAuthCodeSyspara());
}

QString ssoSignature()
{
    return md5(Version + KOVDataBase::getAuthCodeSeg());
}

// The seed map for each group; the test reads it back wherever a refresh must leave the group
// untouched.
const QMap<QString, QString> Stored = {{QStringLiteral("old"), QStringLiteral("kept")}};

} // namespace

class tst_SysParamRefresh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void groupReplacedOnlyByCodeOne_data();
    void groupReplacedOnlyByCodeOne();
    void firstWorkbenchClientRefreshesItsGroup();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_SysParamRefresh::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_SysParamRefresh::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServicesAt(*m_server));
    // Seeding all three groups before each case lets a failed refresh show as an unchanged Stored
    // map rather than an empty one.
    for (const char *group : {"vorn2", "sso", "vorn"})
        QVERIFY(KOVDataBase::updateSrvParam(QString::fromLatin1(group), Stored));
}

void tst_SysParamRefresh::groupReplacedOnlyByCodeOne_data()
{
    // An empty vornReply queues a SOAP fault instead of a return value.
    QTest::addColumn<QString>("vornReply"); // "" : a SOAP fault
    QTest::addColumn<QString>("ssoReply");
    QTest::addColumn<bool>("vornStored");
    QTest::addColumn<bool>("ssoStored");
    // Another program reads sys.db meanwhile, past the bound of a write.
    QTest::addColumn<bool>("held");

    // The vorn reply carries its parameters under "rs", while the sso reply carries them at the
    // top level.
    const QString vorn = reply(1, QStringLiteral(",\"rs\":{\"ZxshPnumMaxSize\":\"500\"}"));
    const QString sso = reply(1, QStringLiteral(",\"heartBeatTime\":\"20\""));
    QTest::newRow("both answer") << vorn << sso << true << true << false;
    QTest::newRow("workbench service down") << "" << sso << false << true << false;
    // Code 0 is a well-formed refusal, so neither group is replaced.
    QTest::newRow("error code") << reply(0) << reply(0) << false << false << false;
    QTest::newRow("unreadable") << "<html/>" << "x" << false << false << false;
    // Good answers still leave both groups unchanged, and both functions report false, while
    // sys.db is held by another reader.
    QTest::newRow("both answer, not stored") << vorn << sso << false << false << true;
}

void tst_SysParamRefresh::groupReplacedOnlyByCodeOne()
{
    QFETCH(QString, vornReply);
    QFETCH(QString, ssoReply);
    QFETCH(bool, vornStored);
    QFETCH(bool, ssoStored);
    QFETCH(bool, held);
    const QString method = QStringLiteral("GetSysParam");
    const QString authCode = QStringLiteral("authCode");
    if (vornReply.isEmpty())
        m_server->answerFault(method, QStringLiteral("Server"), QStringLiteral("down"));
    else
        m_server->answerReturn(method, authCode, vornSignature(), vornReply);
    m_server->answerReturn(method, authCode, ssoSignature(), ssoReply);

    // Kept in an optional so that only held rows lock sys.db; reset() below releases it before the
    // database is read back.
    std::optional<HeldDatabase> holder;
    if (held) {
        holder.emplace(m_database->programDir() + QStringLiteral("/sys.db"));
        QVERIFY(holder->isHeld());
    }
    QCOMPARE(updateVorn2SysParam(), vornStored);
    QCOMPARE(updateSsoSysParam(), ssoStored);
    holder.reset();

    // Both requests go out in this order with version and signature in every row, including the
    // failing ones.
    QCOMPARE(sent(*m_server, method),
             (QVector<QStringList>{{Version, vornSignature()}, {Version, ssoSignature()}}));
    using Params = QMap<QString, QString>;
    // On success the group holds exactly the returned map, so the seeded "old" key is gone;
    // otherwise Stored is unchanged.
    const Params vornAfter = vornStored ? Params{{QStringLiteral("ZxshPnumMaxSize"), QStringLiteral("500")}} : Stored;
    const Params ssoAfter = ssoStored ? Params{{QStringLiteral("heartBeatTime"), QStringLiteral("20")}} : Stored;
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("vorn2")), vornAfter);
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("sso")), ssoAfter);
}

void tst_SysParamRefresh::firstWorkbenchClientRefreshesItsGroup()
{
    // Registered without an authCode signature, so this answer is returned for the vorn request.
    m_server->answerReturn(QStringLiteral("GetSysParam"), reply(1, QStringLiteral(",\"rs\":{\"a\":\"1\"}")));
    QVERIFY(updateVornSysParam());
    QCOMPARE(sent(*m_server, QStringLiteral("GetSysParam")),
             (QVector<QStringList>{{Version, vornSignature()}}));
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("vorn")),
             (QMap<QString, QString>{{QStringLiteral("a"), QStringLiteral("1")}}));
    // Refreshing "vorn" uses the same syspara signature as "vorn2" but must leave "vorn2" as
    // seeded.
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("vorn2")), Stored);
}

QTEST_GUILESS_MAIN(tst_SysParamRefresh)
#include "tst_SysParamRefresh.moc"
