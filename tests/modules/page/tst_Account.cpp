/*
 * Checks that Account carries its string map through fromMap and toMap unchanged, reads and writes
 * the fixed keys the services fill, counts as signed on only by a non-empty ssohash, and returns
 * the login key that fits each Login kind. Each slot builds its Account from a map, so the map
 * keys used here are what the accessors and setters must agree on.
 */
#include <page/Account.h>

#include <QtTest>

using AccountMap = QMap<QString, QString>;

class tst_Account : public QObject
{
    Q_OBJECT

private slots:
    void mapSurvivesTheRoundTrip_data();
    void mapSurvivesTheRoundTrip();
    void readsTheKeysTheServicesFill();
    void signedOnByTheSignOnHashOnly_data();
    void signedOnByTheSignOnHashOnly();
    void loginKeyOfEachService_data();
    void loginKeyOfEachService();
    void settersWriteTheKeysTheReadersRead();
};

// The rows cover an empty map, a map with keys no accessor reads, and keys whose values are empty.
// Each must come back equal, so fromMap may not drop an unknown key or an empty value.
void tst_Account::mapSurvivesTheRoundTrip_data()
{
    QTest::addColumn<AccountMap>("map");
    QTest::newRow("empty") << AccountMap();
    // The sign-in dialog's map: keys no accessor names go along too.
    QTest::newRow("sign-on") << AccountMap{{"userid", "7"}, {"usercode", "zhang"}, {"ssohash", "h"},
                                           {"username", "Zhang"}, {"starttime", "2024-01-01"},
                                           {"endtime", "2025-01-01"}};
    QTest::newRow("provider") << AccountMap{{"usercode", "t-user"}, {"userpwd", "pw"},
                                            {"userhash", "p-h"}, {"ssohash", "h"}};
    QTest::newRow("empty values") << AccountMap{{"ssohash", ""}, {"usercode", ""}};
}

void tst_Account::mapSurvivesTheRoundTrip()
{
    QFETCH(AccountMap, map);
    // QCOMPARE on a QMap compares every key and value, so a key that toMap adds or fromMap drops
    // fails the row.
    QCOMPARE(Account::fromMap(map).toMap(), map);
}

void tst_Account::readsTheKeysTheServicesFill()
{
    // Each reader reads one key: userId reads userid, userCode reads usercode, userName reads
    // username, ssoHash reads ssohash, providerHash reads userhash and password reads userpwd.
    const Account account = Account::fromMap({{"userid", "7"}, {"usercode", "zhang"}, {"ssohash", "s-h"},
                                              {"username", "Zhang"}, {"userhash", "p-h"}, {"userpwd", "pw"}});
    QCOMPARE(account.userId(), QStringLiteral("7"));
    QCOMPARE(account.userCode(), QStringLiteral("zhang"));
    QCOMPARE(account.userName(), QStringLiteral("Zhang"));
    QCOMPARE(account.ssoHash(), QStringLiteral("s-h"));
    QCOMPARE(account.providerHash(), QStringLiteral("p-h"));
    QCOMPARE(account.password(), QStringLiteral("pw"));
}

// The ssohash key alone decides sign-on. An empty value counts as absent even beside a user code,
// and a userhash does not sign on.
void tst_Account::signedOnByTheSignOnHashOnly_data()
{
    QTest::addColumn<AccountMap>("map");
    QTest::addColumn<bool>("signedOn");
    QTest::newRow("empty") << AccountMap() << false;
    QTest::newRow("sign-on hash") << AccountMap{{"ssohash", "h"}} << true;
    QTest::newRow("empty sign-on hash") << AccountMap{{"ssohash", ""}, {"usercode", "u"}} << false;
    // A provider's login key alone is no sign-on.
    QTest::newRow("provider key only") << AccountMap{{"userhash", "p"}, {"usercode", "u"}} << false;
}

void tst_Account::signedOnByTheSignOnHashOnly()
{
    QFETCH(AccountMap, map);
    QFETCH(bool, signedOn);
    QCOMPARE(Account::fromMap(map).isSignedOn(), signedOn);
}

void tst_Account::loginKeyOfEachService_data()
{
    QTest::addColumn<AccountMap>("map");
    QTest::addColumn<int>("login");
    QTest::addColumn<QString>("key");
    const AccountMap both{{"ssohash", "s-h"}, {"userhash", "p-h"}};
    // With both hashes present, SignOn picks ssohash and Provider picks userhash, so the two kinds
    // read different keys.
    QTest::newRow("sign-on") << both << int(Account::Login::SignOn) << "s-h";
    QTest::newRow("provider") << both << int(Account::Login::Provider) << "p-h";
    // Provider with no userhash gives an empty string; it does not fall back to the ssohash.
    QTest::newRow("provider not logged in") << AccountMap{{"ssohash", "s-h"}} << int(Account::Login::Provider)
                                            << "";
}

void tst_Account::loginKeyOfEachService()
{
    QFETCH(AccountMap, map);
    QFETCH(int, login);
    QFETCH(QString, key);
    // The data table stores the enum as an int, so Login is rebuilt from the column here.
    QCOMPARE(Account::fromMap(map).loginKey(Account::Login(login)), key);
}

void tst_Account::settersWriteTheKeysTheReadersRead()
{
    // Starting from a map that holds username shows that the setters add keys beside an existing
    // one and do not replace the map.
    Account account = Account::fromMap({{"username", "Zhang"}});
    account.setUserCode(QStringLiteral("u"));
    account.setPassword(QStringLiteral("pw"));
    account.setSsoHash(QStringLiteral("s-h"));
    account.setProviderHash(QStringLiteral("p-h"));
    // setPassword writes userpwd and setProviderHash writes userhash, the same keys that
    // password() and providerHash() read.
    QCOMPARE(account.toMap(), (AccountMap{{"username", "Zhang"}, {"usercode", "u"}, {"userpwd", "pw"},
                                          {"ssohash", "s-h"}, {"userhash", "p-h"}}));
    // Equality goes by content: an Account rebuilt from its own map is equal to it, and a default
    // Account with no keys differs.
    QVERIFY(account == Account::fromMap(account.toMap()));
    QVERIFY(account != Account());
}

QTEST_GUILESS_MAIN(tst_Account)
#include "tst_Account.moc"
