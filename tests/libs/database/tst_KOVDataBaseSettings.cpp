/*
 * Tests KOVDataBase's setting getters and setters, which store name/value rows in sys.config. The
 * setting keys are listed in kSettings, with a getter and an optional setter, and the numeric
 * limits in kLimits, with their defaults; data-driven slots run once per entry. valuesOf and store
 * read and write sys.config directly in rowid order, so tests can plant duplicate or missing rows
 * and check the exact rows a setter leaves. Slots run in declaration order: deliveredValues sees
 * the delivered database before later slots overwrite keys without restoring them. The last test
 * makes writes fail and checks that the folder setters keep the folder already stored.
 */
#include "DbTestFixture.h"
#include "SqlTestHelpers.h"
#include "StorageFault.h"

#include <database/KOVDataBase.h>

#include <QtTest>

#include <functional>
#include <iterator>
#include <memory>

namespace {

using Getter = QString (*)();
using Setter = std::function<void(const QString &)>;

// set is a std::function rather than a plain pointer like get, so it can wrap setters that return
// a value, such as the bool of updateImportDir; that value is dropped.
struct Setting
{
    const char *key;
    Getter get;
    Setter set; // null for read-only settings
};

// setters_data takes only entries with a setter; getters_data takes all of them. Rows refer to an
// entry by its index.
const Setting kSettings[] = {
    {"import_dir", &KOVDataBase::getImportDir, &KOVDataBase::updateImportDir},
    {"export_dir", &KOVDataBase::getExportDir, &KOVDataBase::updateExportDir},
    {"riddle_url", &KOVDataBase::getRiddleUrl, &KOVDataBase::updateRiddleUrl},
    {"website_title", &KOVDataBase::getWebsiteTitle, &KOVDataBase::updateWebsiteTitle},
    {"website_url", &KOVDataBase::getWebsiteUrl, &KOVDataBase::updateWebsiteUrl},
    {"helpme_url", &KOVDataBase::getHelpmeUrl, &KOVDataBase::updateHelpmeUrl},
    {"banner_bottomad", &KOVDataBase::getLocalBannerBottomAd, &KOVDataBase::updateBannerBottomAd},
    {"banner_topad", &KOVDataBase::getLocalBannerTopAd, &KOVDataBase::updateBannerTopAd},
    {"banner_ad", &KOVDataBase::getLocalBannerAd, &KOVDataBase::updateBannerAd},
    {"default_numchk_corp", &KOVDataBase::getDefaultNumchkCorp,
     &KOVDataBase::updateDefaultNumchkCorp},
    {"apphash", &KOVDataBase::getAppHash, &KOVDataBase::updateAppHash},
    {"sso_pay_url", &KOVDataBase::getSSOPayUrl, &KOVDataBase::updateSSOPayUrl},
    {"sso_account_url", &KOVDataBase::getSSOAccountUrl, &KOVDataBase::updateSSOAccountUrl},
    {"sso_reg_url", &KOVDataBase::getSSORegUrl, &KOVDataBase::updateSSORegUrl},
    {"app_name", &KOVDataBase::getAppName, nullptr},
    {"authcode_syspara", &KOVDataBase::getAuthCodeSyspara, nullptr},
    {"authcode_url", &KOVDataBase::getAuthCodeUrl, nullptr},
    {"authcode_srvtime", &KOVDataBase::getAuthCodeSrvtime, nullptr},
    {"authcode_seg", &KOVDataBase::getAuthCodeSeg, nullptr},
    {"dataconfig_url", &KOVDataBase::getDataConfigUrl, nullptr},
    {"appconfig_url", &KOVDataBase::getAppConfigUrl, nullptr},
    {"authcode_encrypt", &KOVDataBase::getAuthCodeEncrpt, nullptr},
    {"sso_host", &KOVDataBase::getSSOHost, nullptr},
    {"vorn_host", &KOVDataBase::getVornHost, nullptr},
    {"appupdate_name", &KOVDataBase::getUpdateAppName, nullptr},
    {"resource_name", &KOVDataBase::getResourceName, nullptr},
    {"qss_name", &KOVDataBase::getQssName, nullptr},
    {"splashimage_name", &KOVDataBase::getSplashImageName, nullptr},
    {"splashtext_color", &KOVDataBase::getSplashTextColor, nullptr},
    {"cache_path", &KOVDataBase::getLocalCachePath, nullptr},
};

// defaultValue is what the getter must return whenever the stored value is rejected or missing.
struct Limit
{
    const char *key;
    Getter get;
    const char *defaultValue;
};

const Limit kLimits[] = {
    {"JSJCpnumMaxSize", &KOVDataBase::getJSJCpnumMaxSize, "500000"},
    {"JSJCpnumMinSize", &KOVDataBase::getJSJCpnumMinSize, "1000"},
    {"JSJCmonthMaxNum_free", &KOVDataBase::getJSJCmonthMaxNumFree, "100000"},
    {"JSJCmonthMaxNum_pay", &KOVDataBase::getJSJCmonthMaxNumPay, "10000000"},
};

// Returns every value of the key in rowid order, using the default connection. The list is empty
// when there is no row or the query fails.
QStringList valuesOf(const char *key)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("select value from sys.config where name=? order by rowid"));
    query.addBindValue(QString::fromLatin1(key));
    QStringList values;
    if (query.exec()) {
        while (query.next())
            values.append(query.value(0).toString());
    }
    return values;
}

// Deletes every row of the key, then inserts the values in order, so their rowid order matches the
// list; an empty list leaves no row. SqlTest::exec results are not checked here.
void store(const char *key, const QStringList &values)
{
    SqlTest::exec(QStringLiteral("delete from sys.config where name=?"),
                  {QString::fromLatin1(key)});
    for (const QString &value : values) {
        SqlTest::exec(QStringLiteral("insert into sys.config values(?,?)"),
                      {QString::fromLatin1(key), value});
    }
}

} // namespace

class tst_KOVDataBaseSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deliveredValues();
    void setters_data();
    void setters();
    void getters_data();
    void getters();
    void limits_data();
    void limits();
    void folderThatCannotBeStoredKeepsTheStoredOne_data();
    void folderThatCannotBeStoredKeepsTheStoredOne();

private:
    std::unique_ptr<DbTestFixture> m_fixture;
};

void tst_KOVDataBaseSettings::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());
}

// The delivered sys.db brings what the launcher and the services need before any refresh.
void tst_KOVDataBaseSettings::deliveredValues()
{
    QVERIFY(KOVDataBase::getDataConfigUrl().startsWith(QLatin1String("http://localhost")));
    QVERIFY(KOVDataBase::getAppConfigUrl().startsWith(QLatin1String("http://localhost")));
    // Exactly one %1 placeholder, for a single QString::arg substitution.
    QCOMPARE(KOVDataBase::getAuthCodeUrl().count(QLatin1String("%1")), 1);
    QCOMPARE(KOVDataBase::getSSOHost(), QString("localhost"));
    QCOMPARE(KOVDataBase::getVornHost(), QString("localhost"));
    for (Getter get : {&KOVDataBase::getAuthCodeSyspara, &KOVDataBase::getAuthCodeSrvtime,
                       &KOVDataBase::getAuthCodeSeg, &KOVDataBase::getAuthCodeEncrpt,
                       &KOVDataBase::getResourceName, &KOVDataBase::getQssName,
                       &KOVDataBase::getSplashImageName, &KOVDataBase::getSplashTextColor,
                       &KOVDataBase::getUpdateAppName}) {
        QVERIFY(!get().isEmpty());
    }
    // Filled at run time: the launcher stores the machine code only while it is empty.
    QCOMPARE(KOVDataBase::getAppHash(), QString());
    QCOMPARE(KOVDataBase::getImportDir(), QString());
    QCOMPARE(KOVDataBase::getExportDir(), QString());
    // Each limit is delivered as exactly one row holding its default.
    for (const Limit &limit : kLimits)
        QCOMPARE(valuesOf(limit.key), QStringList{QString::fromLatin1(limit.defaultValue)});
}

void tst_KOVDataBaseSettings::setters_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kSettings)); ++i) {
        if (kSettings[i].set)
            QTest::newRow(kSettings[i].key) << i;
    }
}

// Each setter replaces every row of its own key (duplicates too) by one and touches no other.
void tst_KOVDataBaseSettings::setters()
{
    QFETCH(int, index);
    const Setting &setting = kSettings[index];
    // The two rows per key for every setting are written inside one transaction.
    QVERIFY(SqlTest::exec(QStringLiteral("BEGIN")));
    for (const Setting &other : kSettings) {
        const QString old = QStringLiteral("old ") + QLatin1String(other.key);
        // Two rows per key, so the setter must remove the duplicate as well as the original.
        store(other.key, {old, old + QStringLiteral(" twice")});
    }
    QVERIFY(SqlTest::exec(QStringLiteral("COMMIT")));

    // Non-ASCII text with a blank checks the value is stored unchanged.
    setting.set(QStringLiteral("新值 1"));
    QCOMPARE(valuesOf(setting.key), QStringList{QStringLiteral("新值 1")});
    QCOMPARE(setting.get(), QStringLiteral("新值 1"));
    for (const Setting &other : kSettings) {
        if (&other == &setting)
            continue;
        const QString old = QStringLiteral("old ") + QLatin1String(other.key);
        QCOMPARE(valuesOf(other.key), (QStringList{old, old + QStringLiteral(" twice")}));
    }

    // A null string still leaves exactly one row, reading back as empty, rather than deleting the
    // key.
    setting.set(QString());
    QCOMPARE(valuesOf(setting.key), QStringList{QString()});
    QCOMPARE(setting.get(), QString());
}

void tst_KOVDataBaseSettings::getters_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kSettings)); ++i)
        QTest::newRow(kSettings[i].key) << i;
}

// Each getter reads its own key: the first row of a duplicated key, "" without a row.
void tst_KOVDataBaseSettings::getters()
{
    QFETCH(int, index);
    const Setting &setting = kSettings[index];
    // With two rows, the getter must return the one with the lower rowid.
    store(setting.key, {QStringLiteral("first"), QStringLiteral("second")});
    QCOMPARE(setting.get(), QStringLiteral("first"));
    store(setting.key, {});
    QCOMPARE(setting.get(), QString());
}

void tst_KOVDataBaseSettings::limits_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("stored"); // invalid: no row
    QTest::addColumn<bool>("kept");

    for (int i = 0; i < int(std::size(kLimits)); ++i) {
        const QByteArray key = kLimits[i].key;
        // Row names read "<key>: <case>". The lambda returns the QTestData so the columns can be
        // streamed onto it.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow((key + ": " + name).constData());
        };
        // Kept as written: the test expects "00012" back, not "12".
        row("leading zeros") << i << QVariant(QStringLiteral("00012")) << true;
        row("digits") << i << QVariant(QStringLiteral("750")) << true;
        row("blank before") << i << QVariant(QStringLiteral(" 12")) << false;
        row("blank after") << i << QVariant(QStringLiteral("12 ")) << false;
        row("decimal point") << i << QVariant(QStringLiteral("1.5")) << false;
        row("minus") << i << QVariant(QStringLiteral("-3")) << false;
        row("plus") << i << QVariant(QStringLiteral("+3")) << false;
        row("exponent") << i << QVariant(QStringLiteral("1e3")) << false;
        // Full-width digits are rejected, so only ASCII 0-9 count as digits.
        row("full-width digits") << i << QVariant(QStringLiteral("１２")) << false;
        row("empty") << i << QVariant(QString()) << false;
        row("no row") << i << QVariant() << false;
    }
}

void tst_KOVDataBaseSettings::limits()
{
    QFETCH(int, index);
    QFETCH(QVariant, stored);
    QFETCH(bool, kept);
    const Limit &limit = kLimits[index];

    store(limit.key, stored.isValid() ? QStringList{stored.toString()} : QStringList());
    // For example, "750" reads back as "750", while " 12" for JSJCpnumMaxSize gives "500000".
    QCOMPARE(limit.get(), kept ? stored.toString() : QString::fromLatin1(limit.defaultValue));
}

void tst_KOVDataBaseSettings::folderThatCannotBeStoredKeepsTheStoredOne_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("full disk") << "full";
    QTest::newRow("read-only") << "read-only";
    // The delete went through: committing it alone would lose the stored folder.
    QTest::newRow("insert refused") << "insert";
}

// A folder setter stores its folder or nothing, and tells its caller which: the folder stored
// before stays, once, and the next write is stored.
void tst_KOVDataBaseSettings::folderThatCannotBeStoredKeepsTheStoredOne()
{
    QFETCH(QString, fault);
    const QString kept = QStringLiteral("/home/u/旧目录");
    const QString chosen = QStringLiteral("/home/u/新目录");
    // Both folders are stored successfully first, so there is a known value for the fault to
    // threaten.
    QVERIFY(KOVDataBase::updateImportDir(kept));
    QVERIFY(KOVDataBase::updateExportDir(kept));

    bool importStored = true;
    bool exportStored = true;
    {
        // Declared inside the block, so any StorageFault ends at the closing brace, before the
        // rows are read back and before the final writes.
        std::unique_ptr<StorageFault> storage;
        if (fault == QLatin1String("insert")) {
            // The temp trigger aborts every insert into sys.config while letting the setter's
            // delete succeed.
            QVERIFY(SqlTest::exec(QStringLiteral("create temp trigger refuse_settings before insert on sys.config "
                                                 "begin select raise(abort, 'refused'); end")));
        } else {
            storage = std::make_unique<StorageFault>(fault == QLatin1String("full") ? StorageFault::Full
                                                                                    : StorageFault::ReadOnly);
            QVERIFY(storage->isActive());
        }
        importStored = KOVDataBase::updateImportDir(chosen);
        exportStored = KOVDataBase::updateExportDir(chosen);
    }
    // The trigger is dropped so that the final writes below can be stored.
    if (fault == QLatin1String("insert"))
        QVERIFY(SqlTest::exec(QStringLiteral("drop trigger temp.refuse_settings")));
    // Both setters report failure, and each key still holds exactly one row with the earlier
    // folder.
    QVERIFY(!importStored);
    QVERIFY(!exportStored);
    QCOMPARE(valuesOf("import_dir"), QStringList{kept});
    QCOMPARE(valuesOf("export_dir"), QStringList{kept});

    // Once the fault is gone, the next write succeeds and the getters return the new folder.
    QVERIFY(KOVDataBase::updateImportDir(chosen));
    QVERIFY(KOVDataBase::updateExportDir(chosen));
    QCOMPARE(KOVDataBase::getImportDir(), chosen);
    QCOMPARE(KOVDataBase::getExportDir(), chosen);
}

// Same generated main and moc include as in the other test file.
QTEST_GUILESS_MAIN(tst_KOVDataBaseSettings)
#include "tst_KOVDataBaseSettings.moc"
