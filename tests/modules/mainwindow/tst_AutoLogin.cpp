#include <mainwindow/AutoLogin_p.h>

#include "MainTestHelpers.h"

#include <database/KOVDataBase.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <SoapTestServer.h>
#include <SqlTestHelpers.h>
#include <TestBound.h>

#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using namespace MainTest;

namespace {

const QString AppHash = QStringLiteral("0123456789abcdef0123456789abcdef");

QString gbkMd5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(QTextCodec::codecForName("GBK")->fromUnicode(text),
                                                        QCryptographicHash::Md5).toHex());
}

const QString LoginReply = QStringLiteral(
    "{\"rtnCode\":1,\"rtnMemo\":\"ok\",\"userHash\":\"H-secret-1\",\"0\":{\"userid\":\"7\",\"usercode\":\"zhang\","
    "\"username\":\"张三\",\"starttime\":\"2024-01-01\",\"endtime\":\"2025-01-01\","
    "\"lastloginip\":\"10.0.0.1\",\"lastlogintime\":\"2024-06-01\",\"remainmoney\":\"12\","
    "\"giftmoney\":\"3\",\"summoney\":\"40\",\"sumgiftmoney\":\"5\",\"regtype\":\"web\"}}");

} // namespace

// A stored login row: user code, password, auto flag.
using Row = QStringList;

class tst_AutoLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void signsOnTheNewestAutomaticLogin_data();
    void signsOnTheNewestAutomaticLogin();
    void refusedSignInReportsNothing_data();
    void refusedSignInReportsNothing();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_AutoLogin::initTestCase()
{
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(KOVDataBase::updateAppHash(AppHash));
}

void tst_AutoLogin::init()
{
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServicesAt(*m_server));
    QVERIFY(SqlTest::exec(QStringLiteral("delete from user.USER_LOGON")));
}

void tst_AutoLogin::signsOnTheNewestAutomaticLogin_data()
{
    QTest::addColumn<QList<Row>>("rows"); // written oldest first
    QTest::addColumn<QStringList>("request"); // empty: no sign-in

    QTest::newRow("newest automatic")
        << QList<Row>{{"li", "pw", "1"}, {"zhang", "密码1", "1"}}
        << QStringList{"zhang", gbkMd5("密码1"), "hv-7.8.6", AppHash};
    QTest::newRow("newest not automatic")
        << QList<Row>{{"zhang", "pw", "1"}, {"li", "pw", "0"}} << QStringList();
    QTest::newRow("no row") << QList<Row>() << QStringList();
}

void tst_AutoLogin::signsOnTheNewestAutomaticLogin()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, request);
    for (const Row &row : rows)
        QCOMPARE(KOVDataBase::updateLoginInfo(row.at(0), row.at(1), row.at(2), QStringLiteral("1"), QStringLiteral("2024-06-01 10:00:00")), 0);
    m_server->answerReturn(QStringLiteral("UserLogin"), LoginReply);

    DebugCapture capture;
    AutoLogin login;
    QSignalSpy ok(&login, &AutoLogin::autoLoginOK);
    login.start();
    KOV_WAIT_THREAD(login);

    const QVector<QStringList> sentLogins = sent(*m_server, QStringLiteral("UserLogin"));
    if (request.isEmpty()) {
        QVERIFY(sentLogins.isEmpty());
        QCOMPARE(ok.size(), 0);
        return;
    }
    QCOMPARE(sentLogins, QVector<QStringList>{request});
    QCOMPARE(ok.size(), 1);
    const auto account = ok.at(0).at(0).value<QMap<QString, QString>>();
    const QMap<QString, QString> expected = {
        {"userid", "7"}, {"usercode", "zhang"}, {"ssohash", "H-secret-1"}, {"username", "张三"},
        {"starttime", "2024-01-01"}, {"endtime", "2025-01-01"}, {"lastloginip", "10.0.0.1"},
        {"lastlogintime", "2024-06-01"}, {"remainmoney", "12"}, {"gifmoney", "3"},
        {"summoney", "40"}, {"sumgiftmoney", "5"}, {"regtype", "web"}};
    QCOMPARE(account, expected);
    // Neither the password, its hash nor the sign-on hash reaches the debug output.
    for (const QString &secret : {QStringLiteral("密码1"), gbkMd5("密码1"), QStringLiteral("H-secret-1")})
        QVERIFY2(!capture.text().contains(secret), qPrintable(secret));
}

void tst_AutoLogin::refusedSignInReportsNothing_data()
{
    QTest::addColumn<QString>("answer"); // "" : a SOAP fault (empty reply)
    QTest::newRow("code 0") << reply(0);
    QTest::newRow("empty reply") << "";
}

void tst_AutoLogin::refusedSignInReportsNothing()
{
    QFETCH(QString, answer);
    QCOMPARE(KOVDataBase::updateLoginInfo("zhang", "pw", "1", "1", "2024-06-01 10:00:00"), 0);
    if (answer.isEmpty())
        m_server->answerFault(QStringLiteral("UserLogin"), QStringLiteral("Server"), QStringLiteral("x"));
    else
        m_server->answerReturn(QStringLiteral("UserLogin"), answer);
    AutoLogin login;
    QSignalSpy ok(&login, &AutoLogin::autoLoginOK);
    login.start();
    KOV_WAIT_THREAD(login);
    QCOMPARE(sent(*m_server, QStringLiteral("UserLogin")).size(), 1);
    QCOMPARE(ok.size(), 0);
}

QTEST_GUILESS_MAIN(tst_AutoLogin)
#include "tst_AutoLogin.moc"
