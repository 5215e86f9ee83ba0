/*
 * Checks how KOVDataBase remembers sign-ins in user.USER_LOGON: one row per user code with the
 * newest first, the password kept sealed with a key file in the fixture's user directory, and rows
 * written earlier with plain passwords still readable. init empties the table before every test
 * and every data row. Each test then signs users in through updateLoginInfo via signIn and reads
 * them back with getDefaultLoginInfo. It compares the result with the raw PASSWORD column fetched
 * by storedPassword. The fixture is made once in initTestCase and has to be open before any test
 * runs.
 */
#include "DbTestFixture.h"
#include "SqlTestHelpers.h"

#include <database/KOVDataBase.h>

#include <QFile>
#include <QtTest>

#include <memory>

namespace {

// Passed as the last-login time on every sign-in and compared back exactly, trailing blank
// included.
const QString kTime = QStringLiteral("2021-03-04 05:06:07 890 ");

// The stored PASSWORD column of a user's row, as the database file holds it.
QString storedPassword(const QString &userCode)
{
    // Reads the column directly, so the test sees the sealed text rather than what
    // getDefaultLoginInfo turns it back into.
    return SqlTest::value(QStringLiteral("select PASSWORD from user.USER_LOGON where USER_CODE=?"),
                          {userCode})
        .toString();
}

// Maps the flags onto updateLoginInfo's text codes, "1" for yes and "2" for no. When remember is
// false an empty password is passed, whatever was typed. A failed QCOMPARE here returns only from
// this helper: the failure is recorded, but the calling test keeps running.
void signIn(const QString &userCode, const QString &password, bool remember = true,
            bool automatic = false)
{
    QCOMPARE(KOVDataBase::updateLoginInfo(userCode, remember ? password : QString(),
                                          automatic ? QStringLiteral("1") : QStringLiteral("2"),
                                          remember ? QStringLiteral("1") : QStringLiteral("2"), kTime), 0);
}

} // namespace

class tst_KOVDataBaseLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void newestFirst();
    void userCodesAreCaseSensitive();
    void uncheckedRememberStoresNoPassword();
    void passwordIsNotStoredReadable_data();
    void passwordIsNotStoredReadable();
    void sealedPasswordOnlyOpensForItsRow();
    void lostKeyReadsEmpty();
    void earlierPlainRowsStillRead();

private:
    // The tests check this file's presence and permissions, and delete it to simulate a lost key.
    QString keyFile() const { return m_fixture->userDir() + QStringLiteral("/logon.key"); }

    // Made once in initTestCase and shared by all tests; init clears the login rows between them.
    std::unique_ptr<DbTestFixture> m_fixture;
};

void tst_KOVDataBaseLogin::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());
    // A fresh fixture holds no sign-ins, so the map is empty rather than holding blank rows.
    QCOMPARE(KOVDataBase::getDefaultLoginInfo(), (QMultiMap<QString, QString>()));
}

void tst_KOVDataBaseLogin::init()
{
    // Runs before each test and each data row, so row IDs and order come only from the current
    // test's sign-ins.
    QVERIFY(SqlTest::exec(QStringLiteral("delete from user.USER_LOGON")));
}

// The sign-in dialog lists values(key) in map order and the automatic login takes the first:
// both rely on the newest sign-in coming first, one row per user.
void tst_KOVDataBaseLogin::newestFirst()
{
    signIn(QStringLiteral("a"), QStringLiteral("pa1"), true, true);
    signIn(QStringLiteral("b"), QStringLiteral("pb"));
    // User a signs in again: its single row now holds pa2 and isauto "2", and because this sign-in
    // is newest, a is listed before b.
    signIn(QStringLiteral("a"), QStringLiteral("pa2"), true, false);

    const QMultiMap<QString, QString> map = KOVDataBase::getDefaultLoginInfo();
    // Two rows, not three: a repeated user code replaces its row instead of adding one.
    QCOMPARE(RowMapReader::rowCount(map), 2);
    QCOMPARE(map.values(QStringLiteral("usercode")), (QStringList{"a", "b"}));
    QCOMPARE(map.values(QStringLiteral("password")), (QStringList{"pa2", "pb"}));
    QCOMPARE(map.values(QStringLiteral("isauto")), (QStringList{"2", "2"}));
    QCOMPARE(map.values(QStringLiteral("isremember")), (QStringList{"1", "1"}));
    QCOMPARE(map.values(QStringLiteral("lastlogintime")), (QStringList{kTime, kTime}));

    const QString id = QStringLiteral("select ID from user.USER_LOGON where USER_CODE=?");
    // The re-signed user's ID is above b's, so the newest sign-in ends up with the highest ID.
    QVERIFY(SqlTest::value(id, {"a"}).toInt() > SqlTest::value(id, {"b"}).toInt());
}

void tst_KOVDataBaseLogin::userCodesAreCaseSensitive()
{
    signIn(QStringLiteral("Alice"), QStringLiteral("x"));
    signIn(QStringLiteral("alice"), QStringLiteral("y"));
    // Both rows are kept, so codes differing only by case are not merged, and "alice", signed in
    // last, comes first.
    QCOMPARE(KOVDataBase::getDefaultLoginInfo().values(QStringLiteral("usercode")),
             (QStringList{"alice", "Alice"}));
}

void tst_KOVDataBaseLogin::uncheckedRememberStoresNoPassword()
{
    signIn(QStringLiteral("c"), QStringLiteral("remembered"));
    // Signing in without remember passes an empty password, which must clear the one remembered
    // before.
    signIn(QStringLiteral("c"), QStringLiteral("typed"), false);

    QCOMPARE(storedPassword(QStringLiteral("c")), QString());
    const QMultiMap<QString, QString> map = KOVDataBase::getDefaultLoginInfo();
    QCOMPARE(map.values(QStringLiteral("password")), QStringList{QString()});
    QCOMPARE(map.values(QStringLiteral("isremember")), QStringList{QStringLiteral("2")});
}

void tst_KOVDataBaseLogin::passwordIsNotStoredReadable_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("ascii") << QStringLiteral("s3cret-Pass");
    QTest::newRow("chinese") << QStringLiteral("密码口令123");
    QTest::newRow("short") << QStringLiteral("pw12");
    QTest::newRow("quotes and blanks") << QStringLiteral(" a'b\"c ");
}

void tst_KOVDataBaseLogin::passwordIsNotStoredReadable()
{
    QFETCH(QString, password);
    signIn(QStringLiteral("d"), password);

    const QString stored = storedPassword(QStringLiteral("d"));
    QVERIFY(!stored.isEmpty());
    // The stored text holds neither the typed password nor its Base64 form, so a plain re-encoding
    // would fail here.
    QVERIFY(!stored.contains(password));
    QVERIFY(!stored.contains(QString::fromLatin1(password.toUtf8().toBase64())));
    QCOMPARE(KOVDataBase::getDefaultLoginInfo().values(QStringLiteral("password")),
             QStringList{password});

    // The key lives outside the database, readable by its owner only.
    QVERIFY(QFile::exists(keyFile()));
    // All group and other permission bits; the mask must leave none set on the key file.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(keyFile()) & others, QFile::Permissions());

    // Sealing twice gives different texts, so equal passwords do not show as equal rows.
    signIn(QStringLiteral("e"), password);
    // Same password for another user gives different stored text, because each sealing produces
    // new text.
    QVERIFY(storedPassword(QStringLiteral("e")) != stored);
}

void tst_KOVDataBaseLogin::sealedPasswordOnlyOpensForItsRow()
{
    signIn(QStringLiteral("f"), QStringLiteral("pf"));
    signIn(QStringLiteral("g"), QStringLiteral("pg"));
    const QString sealedF = storedPassword(QStringLiteral("f"));

    // Copied onto another user's row, or altered, a sealed value opens to nothing.
    const QString update =
        QStringLiteral("update user.USER_LOGON set PASSWORD=? where USER_CODE=?");
    // f's sealed value is copied onto g's row, so g must read empty although the text is otherwise
    // intact.
    QVERIFY(SqlTest::exec(update, {sealedF, "g"}));
    QString altered = sealedF;
    // Changes one character past the middle, flipping it between 'A' and 'B' so that it always
    // differs from before.
    const int middle = altered.size() / 2 + 3;
    altered[middle] = altered.at(middle) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QVERIFY(SqlTest::exec(update, {altered, "f"}));
    // Both rows read as empty passwords: g's copied seal and f's altered one.
    QCOMPARE(KOVDataBase::getDefaultLoginInfo().values(QStringLiteral("password")),
             (QStringList{QString(), QString()}));
}

void tst_KOVDataBaseLogin::lostKeyReadsEmpty()
{
    signIn(QStringLiteral("h"), QStringLiteral("ph"));
    // Without the key file the sealed row cannot be opened and reads as empty, not as an error.
    QVERIFY(QFile::remove(keyFile()));
    QCOMPARE(KOVDataBase::getDefaultLoginInfo().values(QStringLiteral("password")),
             QStringList{QString()});

    // The next sign-in makes a new key and is remembered again.
    signIn(QStringLiteral("h"), QStringLiteral("ph2"));
    QCOMPARE(KOVDataBase::getDefaultLoginInfo().values(QStringLiteral("password")),
             QStringList{QStringLiteral("ph2")});
}

// A user database restored from an installation that stored passwords as typed.
void tst_KOVDataBaseLogin::earlierPlainRowsStillRead()
{
    // Inserted directly with the password as typed, bypassing updateLoginInfo and its sealing.
    QVERIFY(SqlTest::exec(QStringLiteral("insert into user.USER_LOGON(USER_CODE,PASSWORD,ISAUTO,"
                                         "ISREMEMBER,LAST_LOGIN_TIME) "
                                         "values('old','plain','1','1',?)"),
                          {kTime}));
    const QMultiMap<QString, QString> map = KOVDataBase::getDefaultLoginInfo();
    // A value that was never sealed comes back unchanged.
    QCOMPARE(map.values(QStringLiteral("password")), QStringList{QStringLiteral("plain")});
    QCOMPARE(map.values(QStringLiteral("isauto")), QStringList{QStringLiteral("1")});
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_KOVDataBaseLogin)
#include "tst_KOVDataBaseLogin.moc"
