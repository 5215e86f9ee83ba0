/*
 * Tests the account dialog against one fixture database opened for the whole run and a fresh SOAP
 * server per test, which is preloaded with profile, service-list and payment replies. Filling the
 * dialog from an account map that holds a hash under either hash key sends two calls: the profile
 * first, then the service list. Payments are fetched only from the payments button. Further tests
 * check that a map without a hash sends no call and gives the reset look, that the service form's
 * two provider signals are each relayed once, and that changing the password depends on being
 * signed on.
 */
#include <user/DialogAccountInfo.h>

#include "UserTestHelpers.h"

#include <DialogAnswerer.h>
#include <Screenshot.h>
#include <WidgetTest.h>

#include <QCommandLinkButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace UserTest;

namespace {

// The profile tab is filled from this reply. The test checks the name and the first contact field.
const QString ProfileReply = QStringLiteral(
    "{\"rtnCode\":1,\"rtnMemo\":\"\",\"userInfo\":{\"username\":\"张三\",\"companyname\":\"某公司\","
    "\"qq\":\"12345\",\"wangwang\":\"ww1\",\"email\":\"12345@qq.com\",\"phone\":\"13800000000\","
    "\"city\":\"杭州\"}}");
// rsCount 2 with rows r1 and r2, so the service table must end up with 2 rows.
const QString ServicesReply = QStringLiteral(
    "{\"rtnCode\":1,\"rtnMemo\":\"\",\"rsCount\":2,"
    "\"r1\":{\"serialnum\":\"1\",\"userID\":\"7\",\"sysCode\":\"1\",\"userCode\":\"abc\","
    "\"userMoney\":\"10.00\",\"userGiftMoney\":\"1.00\",\"status\":\"1\",\"starttime\":\"2024-01-01\","
    "\"endtime\":\"2024-12-31\"},"
    "\"r2\":{\"serialnum\":\"2\",\"userID\":\"7\",\"sysCode\":\"3\",\"userCode\":\"abc\","
    "\"userMoney\":\"0\",\"userGiftMoney\":\"0\",\"status\":\"2\",\"starttime\":\"\",\"endtime\":\"\"}}");
// A single row r1, so the payments table shows 1 row after the query button is clicked.
const QString PaymentsReply = QStringLiteral(
    "{\"rtnCode\":1,\"rtnMemo\":\"\",\"rsCount\":1,"
    "\"r1\":{\"serialnum\":\"s1\",\"payid\":\"P1\",\"usercode\":\"abc\",\"paymoney\":\"100\","
    "\"starttime\":\"2024-01-01\",\"endtime\":\"2024-12-31\",\"paytime\":\"2024-01-01\","
    "\"payfunc\":\"1\",\"memo\":\"年费\"}}");

// Builds the map the dialog takes. It uses the key "gifmoney", the spelling the login emits. For
// example, account("userhash") gives the 7 base entries plus userhash = h-77, while an empty key
// gives only the 7 and so no hash at all.
QMap<QString, QString> account(const QString &hashKey)
{
    QMap<QString, QString> info{{"usercode", "abc"}, {"lastlogintime", "2024-05-01 10:00"},
                                {"lastloginip", "10.0.0.1"}, {"remainmoney", "10.00"},
                                {"gifmoney", "1.00"}, {"summoney", "99.00"}, {"sumgiftmoney", "2.00"}};
    if (!hashKey.isEmpty())
        info.insert(hashKey, QStringLiteral("h-77"));
    return info;
}

// The logon-tab labels that mapWithoutHashMakesNoCall expects to end in N/A when the map carries
// no hash.
const char *const LogonLabels[] = {"labelLastLoginTime", "labelLastLoginIP", "labelRemainMoney",
                                   "labelGiftMoney", "labelSumMoney", "labelSumGiftMoney"};

} // namespace

class tst_DialogAccountInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensOnTheServiceTab();
    void accountMapFillsTheTabs_data();
    void accountMapFillsTheTabs();
    void mapWithoutHashMakesNoCall();
    void providerAccountsAreRelayedOnce();
    void changePasswordNeedsASignedOnUser();

private:
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};

void tst_DialogAccountInfo::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    // QSignalSpy can store a QMap argument only once its type is registered, and the relay test
    // reads that argument back.
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
}

void tst_DialogAccountInfo::init()
{
    // A new server for each test, so requests() counts only the calls made by that test.
    // pointServiceAt sets the port variable and the sso_host row.
    m_server = std::make_unique<SoapTestServer>();
    QVERIFY(pointServiceAt(*m_server));
    m_server->answerReturn(QStringLiteral("GetHvUserInfo"), ProfileReply);
    m_server->answerReturn(QStringLiteral("GetUserSSO"), ServicesReply);
    m_server->answerReturn(QStringLiteral("GetHvPayInfo"), PaymentsReply);
}

void tst_DialogAccountInfo::cleanup()
{
    // Dropped here so no server outlives its test, and the next init starts a fresh one.
    m_server.reset();
}

void tst_DialogAccountInfo::opensOnTheServiceTab()
{
    DialogAccountInfo dialog;
    auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
    QCOMPARE(tabs->count(), 4);
    // The dialog opens on index 3, the service tab, and not on the first tab.
    QCOMPARE(tabs->currentIndex(), 3);
    const QStringList titles{"登录信息", "账户资料", "缴费记录", "服务信息"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(tabs->tabText(i), titles.at(i));
    // Resetting a dialog that was never filled sends nothing.
    dialog.resetAccountInfo();
    QCOMPARE(m_server->requests().size(), 0);
}

void tst_DialogAccountInfo::accountMapFillsTheTabs_data()
{
    QTest::addColumn<QString>("hashKey");
    QTest::newRow("ssohash") << "ssohash";
    QTest::newRow("userhash") << "userhash";
}

void tst_DialogAccountInfo::accountMapFillsTheTabs()
{
    QFETCH(QString, hashKey);
    DialogAccountInfo dialog;
    dialog.show();
    dialog.setAccountInfo(account(hashKey));

    const QVector<SoapTestServer::Request> requests = m_server->requests();
    // Both calls must already be recorded when setAccountInfo returns, because these checks run
    // right after it with no wait. The profile call comes before the service list.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).method, QString("GetHvUserInfo"));
    QCOMPARE(requests.at(1).method, QString("GetUserSSO"));
    // Each call carries only the hash value, whichever of the two keys held it.
    QCOMPARE(values(requests.at(0).arguments), QStringList{"h-77"});
    QCOMPARE(values(requests.at(1).arguments), QStringList{"h-77"});

    QCOMPARE(child<QLineEdit>(&dialog, "lineEditName")->text(), QString("张三"));
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditQQ")->text(), QString("12345"));
    QCOMPARE(child<QTableWidget>(&dialog, "tableWidgetSrvInfo")->rowCount(), 2);
    QCOMPARE(child<QLabel>(&dialog, "labelWelcome")->text(), QString("欢迎您，abc"));
    // The balance labels read remainmoney and gifmoney. A label that read the reply's giftmoney
    // spelling would fail here.
    QCOMPARE(child<QLabel>(&dialog, "labelRemainMoney")->text(), QString("当前可用余额：10.00"));
    QCOMPARE(child<QLabel>(&dialog, "labelGiftMoney")->text(), QString("当前赠送余额：1.00"));

    // Both rows check the same data, so the screenshots and the payment steps run only for the
    // ssohash row.
    if (hashKey != QLatin1String("ssohash"))
        return;
    auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
    Screenshot::save(&dialog, QStringLiteral("KOVUser"));
    tabs->setCurrentIndex(0);
    Screenshot::save(&dialog, QStringLiteral("KOVUser"), QStringLiteral("logon"));
    tabs->setCurrentIndex(1);
    Screenshot::save(&dialog, QStringLiteral("KOVUser"), QStringLiteral("profile"));
    tabs->setCurrentIndex(2);
    // Before this click only 2 requests were made, so payments are loaded only on demand. The one
    // reply row becomes one table row.
    child<QPushButton>(&dialog, "pushButtonQueryPayInfo")->click();
    QCOMPARE(child<QTableWidget>(&dialog, "tableWidgetPayInfo")->rowCount(), 1);
    Screenshot::save(&dialog, QStringLiteral("KOVUser"), QStringLiteral("fees"));

    // After a full fill, reset brings back the welcome prefix alone, empties the profile and
    // disables the service table. This is the same state the no-hash test expects.
    dialog.resetAccountInfo();
    QCOMPARE(child<QLabel>(&dialog, "labelWelcome")->text(), QString("欢迎您，"));
    QVERIFY(child<QLineEdit>(&dialog, "lineEditName")->text().isEmpty());
    QVERIFY(!child<QTableWidget>(&dialog, "tableWidgetSrvInfo")->isEnabled());
}

void tst_DialogAccountInfo::mapWithoutHashMakesNoCall()
{
    DialogAccountInfo dialog;
    // With no hash key, nothing is sent, all six logon labels show N/A and the service table is
    // disabled.
    dialog.setAccountInfo(account(QString()));
    QCOMPARE(m_server->requests().size(), 0);
    QCOMPARE(child<QLabel>(&dialog, "labelWelcome")->text(), QString("欢迎您，"));
    for (const char *label : LogonLabels)
        QVERIFY(child<QLabel>(&dialog, label)->text().endsWith(QStringLiteral("：N/A")));
    QVERIFY(child<QLineEdit>(&dialog, "lineEditName")->text().isEmpty());
    QVERIFY(!child<QTableWidget>(&dialog, "tableWidgetSrvInfo")->isEnabled());
}

void tst_DialogAccountInfo::providerAccountsAreRelayedOnce()
{
    DialogAccountInfo dialog;
    QSignalSpy tessaly(&dialog, &DialogAccountInfo::updateTessalyAccount);
    QSignalSpy dunmere(&dialog, &DialogAccountInfo::updateDunmereAccount);
    // The service form is a child of the dialog. Emitting its signals directly tests the relay
    // with no service call involved.
    auto *services = dialog.findChild<FormSrvInfo *>();
    QMap<QString, QString> provider;
    provider.insert(QStringLiteral("usercode"), QStringLiteral("t-user"));
    provider.insert(QStringLiteral("userpwd"), QStringLiteral("p9"));
    emit services->updateTessalyAccount(provider);
    QCOMPARE(tessaly.size(), 1);
    QCOMPARE(dunmere.size(), 0);
    // The relayed map equals the one that was sent. Each emission reaches only its own counterpart
    // and reaches it once, as the unchanged count of the other spy shows.
    const auto relayed = tessaly.first().first().value<QMap<QString, QString>>();
    QCOMPARE(relayed, provider);
    emit services->updateDunmereAccount(provider);
    QCOMPARE(dunmere.size(), 1);
    QCOMPARE(tessaly.size(), 1);
}

void tst_DialogAccountInfo::changePasswordNeedsASignedOnUser()
{
    DialogAccountInfo dialog;
    DialogAnswerer answerer;
    child<QCommandLinkButton>(&dialog, "commandLinkButtonChangePass")->click();
    // Before any account is set, the click gives only the not-signed-in message.
    QCOMPARE(answerer.seenTexts(), QStringList{"您现在还未登录，请登录后再操作！"});

    dialog.setAccountInfo(account(QStringLiteral("ssohash")));
    answerer.reject();
    child<QCommandLinkButton>(&dialog, "commandLinkButtonChangePass")->click();
    // Index 0 holds the first click's message, so index 1 is the dialog that the signed-on click
    // opens.
    QCOMPARE(answerer.seenTitles().value(1), QString("修改密码"));
    QCOMPARE(child<QLabel>(&dialog, "labelWelcome")->text(), QString("欢迎您，abc"));
    // Filling the account leaves the logon panel at its fixed 240 by 240 size.
    QVERIFY(dialog.findChild<FormUserLogon *>()->size() == QSize(240, 240));
}

KOV_WIDGET_TEST_MAIN(tst_DialogAccountInfo)
#include "tst_DialogAccountInfo.moc"
