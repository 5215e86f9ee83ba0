/*
 * Tests KOVDataBase's reads and writes of the server-delivered tables: text and page ads, service
 * parameter groups, client configs, config server URLs and carrier prefix lists. Qt Test runs the
 * private slots in declaration order. The delivered rows are therefore checked first, and later
 * slots rewrite the tables without restoring them. SqlTest::exec and SqlTest::value seed and
 * inspect rows directly, beside the KOVDataBase calls. These direct reads catch duplicates,
 * leftover rows and row order that the getters alone would hide.
 */
#include "DbTestFixture.h"
#include "SqlTestHelpers.h"

#include <database/CarrierFilter_p.h>
#include <database/KOVDataBase.h>

#include <QtTest>

#include <memory>

namespace {

using StringMap = QMap<QString, QString>;
using ConfigMap = QMap<QString, QStringList>;

// Segments of the delivered segment table that the carrier filter keeps.
int carrierCount(const QString &carrier)
{
    const CarrierFilter filter(carrier, QStringLiteral("seg"), QStringLiteral(" and 0>1 "));
    // Counts num.mseg rows that pass the CarrierFilter's SQL fragment, with its values bound. The
    // fragment is appended after "where 1=1", so the count is unaffected by anything else. The
    // tests compare these counts rather than the fragment text.
    return SqlTest::value(QStringLiteral("select count(*) from num.mseg where 1=1") + filter.sql(),
                          filter.values())
        .toInt();
}

// A failing QVERIFY here returns from this helper only; the calling test goes on but is already
// marked failed.
void storePrefixes(const QString &carrier, const QString &list)
{
    QVERIFY(KOVDataBase::updateCorpPrefix({{carrier, list}}));
}

} // namespace

// The slots share one database for the whole run, so each test either sets up the rows it needs or
// depends on what earlier slots left behind.
class tst_KOVDataBaseServerTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deliveredRows();
    void wholeTableReplacement_data();
    void wholeTableReplacement();
    void laterRowOfAKeyWins();
    void zxshUrl();
    void carrierPrefixesStoredUnchanged();
    void srvParamGroups();
    void clientConfig();
    void clientConfigNoticeHostIsASetting();
    void configUrls();
    void prefixListCannotWidenTheFilter_data();
    void prefixListCannotWidenTheFilter();

private:
    // Created once in initTestCase and kept until the test object is destroyed, so every slot
    // works on the same opened database.
    std::unique_ptr<DbTestFixture> m_fixture;
};

void tst_KOVDataBaseServerTables::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    // Stops the whole run early if the fixture could not open the database, instead of failing
    // every later slot.
    QVERIFY(m_fixture->isOpen());
}

// Until the first refresh the number-check client falls back on the delivered "default" row,
// and the carrier filter on the delivered prefix lists.
void tst_KOVDataBaseServerTables::deliveredRows()
{
    QCOMPARE(KOVDataBase::getClientDefaultHost(), QStringLiteral("localhost"));
    QCOMPARE(KOVDataBase::getClientDefaultPort(), QStringLiteral("86"));
    // Anchored with \A and \z, so an item must be exactly one quoted three-digit literal such as
    // '139'; "'139' " or "139" would fail.
    const QRegularExpression literal(QStringLiteral("\\A'1[3-9][0-9]'\\z"));
    for (const QString &list : {KOVDataBase::getCMCC(), KOVDataBase::getCUTC(),
                                KOVDataBase::getCTCC()}) {
        const QStringList items = list.split(QLatin1Char(','));
        QVERIFY(items.size() >= 10);
        for (const QString &item : items)
            QVERIFY2(literal.match(item).hasMatch(), qPrintable(item));
    }
    QVERIFY(KOVDataBase::getCMCC().contains(QLatin1String("'139'")));
    QVERIFY(KOVDataBase::getCUTC().contains(QLatin1String("'186'")));
    QVERIFY(KOVDataBase::getCTCC().contains(QLatin1String("'189'")));
    for (const QString &carrier : {QStringLiteral("CMCC"), QStringLiteral("CUTC"),
                                   QStringLiteral("CTCC")}) {
        // Each delivered list must select a substantial part of the delivered segment table, not
        // merely parse.
        QVERIFY(carrierCount(carrier) > 1000);
    }
}

void tst_KOVDataBaseServerTables::wholeTableReplacement_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("text ads") << QStringLiteral("ad");
    QTest::newRow("page ads") << QStringLiteral("page_ad");
}

void tst_KOVDataBaseServerTables::wholeTableReplacement()
{
    QFETCH(QString, table);
    // The row name doubles as the table name in the count query below.
    const bool textAds = table == QLatin1String("ad");
    // Both branches must have the same function pointer type, so the two updaters share a
    // signature, and likewise the two readers.
    const auto update = textAds ? &KOVDataBase::updateTextAd : &KOVDataBase::updatePageAd;
    const auto read = textAds ? &KOVDataBase::getLocalTextAds : &KOVDataBase::getLocalPageAds;

    // The non-ASCII value checks that UTF-8 text round-trips through the table.
    const StringMap first{{"k1", "v1"}, {"k2", "v2"}, {"k0", "中文"}};
    update(first);
    QCOMPARE(read(), first);
    // Exactly three rows confirms one row per key, with nothing kept from before.
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from sys.") + table).toInt(), 3);

    // Replaces the whole table: k0, k1 and k2 disappear, and a key with an empty value is still
    // stored and read back.
    const StringMap second{{"k3", ""}};
    update(second);
    QCOMPARE(read(), second);

    // An empty map leaves the table empty rather than being ignored.
    update({});
    QCOMPARE(read(), StringMap());
}

void tst_KOVDataBaseServerTables::laterRowOfAKeyWins()
{
    QVERIFY(SqlTest::exec(QStringLiteral("delete from sys.ad")));
    // Duplicate keys and a NULL value are inserted directly, because the updaters would not
    // produce them.
    QVERIFY(SqlTest::exec(QStringLiteral("insert into sys.ad values('u','earlier'),('u','later'),"
                                         "('w',NULL)")));
    // The reader keeps the last row read for a key, and NULL comes back as an empty string.
    QCOMPARE(KOVDataBase::getLocalTextAds(), (StringMap{{"u", "later"}, {"w", ""}}));

    QVERIFY(SqlTest::exec(QStringLiteral("delete from sys.srv_param")));
    QVERIFY(SqlTest::exec(QStringLiteral("insert into sys.srv_param values('sso','t','1'),"
                                         "('sso','t','2'),('vorn2','t','3')")));
    // Only rows whose first column is "sso" are returned; the vorn2 row stays out.
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("sso")), (StringMap{{"t", "2"}}));

    QVERIFY(SqlTest::exec(QStringLiteral("delete from sys.client_config")));
    // Each row is an id followed by four fields; the reader maps the id to those four fields.
    QVERIFY(SqlTest::exec(QStringLiteral("insert into sys.client_config values"
                                         "('tekh','n1','u1','h1','1'),"
                                         "('tekh','n2','u2','h2',NULL)")));
    QCOMPARE(KOVDataBase::getLocalClientConfigs(),
             (ConfigMap{{"tekh", {"n2", "u2", "h2", ""}}}));
}

void tst_KOVDataBaseServerTables::zxshUrl()
{
    QVERIFY(KOVDataBase::updatePageAd({{"ad_app2_help", "http://h/"}, {"ad_app2_zxsh", "http://z/"}}));
    // getZxshUrl reads the ad_app2_zxsh entry of the page ads, as the following comparison shows.
    QCOMPARE(KOVDataBase::getZxshUrl(), QStringLiteral("http://z/"));
    QCOMPARE(KOVDataBase::getZxshUrl(),
             KOVDataBase::getLocalPageAds().value(QStringLiteral("ad_app2_zxsh")));
    QVERIFY(KOVDataBase::updatePageAd({{"ad_app2_help", "http://h/"}}));
    // Once the key is gone from the page ads, the URL reads back empty, not stale.
    QCOMPARE(KOVDataBase::getZxshUrl(), QString());
}

void tst_KOVDataBaseServerTables::carrierPrefixesStoredUnchanged()
{
    const QString cmcc = QStringLiteral("'134', '135' ,136");
    // CUTC is absent from the map, and its delivered list reads back empty afterwards, so the
    // whole set of lists is replaced.
    QVERIFY(KOVDataBase::updateCorpPrefix({{"CMCC", cmcc}, {"CTCC", "'133'"}}));
    // Blanks and the unquoted 136 are kept byte for byte; filtering happens only when the list is
    // used.
    QCOMPARE(KOVDataBase::getCMCC(), cmcc);
    QCOMPARE(KOVDataBase::getCUTC(), QString());
    QCOMPARE(KOVDataBase::getCTCC(), QStringLiteral("'133'"));
}

void tst_KOVDataBaseServerTables::srvParamGroups()
{
    QVERIFY(KOVDataBase::updateSrvParam(QStringLiteral("sso"), {{"heartBeatTime", "30"}, {"b", "2"}}));
    QVERIFY(KOVDataBase::updateSrvParam(QStringLiteral("vorn2"), {{"ZxshPnumMaxSize", "5000"}}));
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("sso")),
             (StringMap{{"heartBeatTime", "30"}, {"b", "2"}}));

    // Empty names and values are not stored; the group is replaced whole.
    QVERIFY(KOVDataBase::updateSrvParam(QStringLiteral("sso"), {{"", "x"}, {"empty", ""}, {"c", "3"}}));
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("sso")), (StringMap{{"c", "3"}}));
    // One stored row confirms that the empty name and the empty value were dropped, not stored as
    // empty.
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from sys.srv_param where srv_id='sso'"))
                 .toInt(),
             1);

    // An empty map removes its own group only.
    QVERIFY(KOVDataBase::updateSrvParam(QStringLiteral("sso"), {}));
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("sso")), StringMap());
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("vorn2")),
             (StringMap{{"ZxshPnumMaxSize", "5000"}}));
    // An unknown group yields an empty map, not an error.
    QCOMPARE(KOVDataBase::getSrvParam(QStringLiteral("unknown")), StringMap());
}

void tst_KOVDataBaseServerTables::clientConfig()
{
    QVERIFY(SqlTest::exec(QStringLiteral("delete from sys.client_config")));
    // With no "default" row, host and port both read empty.
    QCOMPARE(KOVDataBase::getClientDefaultHost(), QString());
    QCOMPARE(KOVDataBase::getClientDefaultPort(), QString());

    // Even with no providers, a "default" row is written: its first two fields are fixed, and its
    // last two are the host and port arguments.
    QVERIFY(KOVDataBase::updateClientConfig({}, QStringLiteral("127.0.0.1"), QStringLiteral("8086")));
    QCOMPARE(KOVDataBase::getLocalClientConfigs(),
             (ConfigMap{{"default", {"default", "localhost", "127.0.0.1", "8086"}}}));
    QCOMPARE(KOVDataBase::getClientDefaultHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(KOVDataBase::getClientDefaultPort(), QStringLiteral("8086"));

    // Every provider gets its row after "default"; a short entry keeps its row, padded.
    QVERIFY(KOVDataBase::updateClientConfig({{"tekh", {"甲", "http://t/", "t.host", "80"}},
                                     {"dukh", {"乙", "http://d/"}}},
                                    QStringLiteral("d.host"), QStringLiteral("81")));
    // dukh gave two fields and is padded with two empty strings to four.
    QCOMPARE(KOVDataBase::getLocalClientConfigs(),
             (ConfigMap{{"default", {"default", "localhost", "d.host", "81"}},
                        {"dukh", {"乙", "http://d/", "", ""}},
                        {"tekh", {"甲", "http://t/", "t.host", "80"}}}));
    // The first row by rowid is "default", so it is written before the providers.
    QCOMPARE(SqlTest::value(QStringLiteral("select id from sys.client_config order by rowid"))
                 .toString(),
             QStringLiteral("default"));
    // Three rows in all: the earlier default row was replaced, not kept beside the new one.
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from sys.client_config")).toInt(), 3);
}

void tst_KOVDataBaseServerTables::clientConfigNoticeHostIsASetting()
{
    const QString clear = QStringLiteral("delete from sys.config where name='default_notice_host'");
    QVERIFY(SqlTest::exec(clear));
    QVERIFY(SqlTest::exec(QStringLiteral("insert into sys.config values('default_notice_host',"
                                         "'example.test')")));
    QVERIFY(KOVDataBase::updateClientConfig({}, QStringLiteral("h"), QStringLiteral("1")));
    // The second field of the default row comes from the default_notice_host setting when that row
    // exists.
    QCOMPARE(KOVDataBase::getLocalClientConfigs().value(QStringLiteral("default")).value(1),
             QStringLiteral("example.test"));
    QVERIFY(SqlTest::exec(clear));
    QVERIFY(KOVDataBase::updateClientConfig({}, QStringLiteral("h"), QStringLiteral("1")));
    // Without that setting the second field falls back to "localhost".
    QCOMPARE(KOVDataBase::getLocalClientConfigs().value(QStringLiteral("default")).value(1),
             QStringLiteral("localhost"));
}

void tst_KOVDataBaseServerTables::configUrls()
{
    // Rows other than config_url are counted first, to check at the end that the URL updates leave
    // them alone.
    const int otherRows =
        SqlTest::value(QStringLiteral("select count(*) from sys.config where name<>'config_url'"))
            .toInt();
    // The list is deliberately unsorted, so reading it back unchanged proves the stored order is
    // kept.
    const QStringList urls{"http://c/", "http://a/", "http://b/"};
    QVERIFY(KOVDataBase::updateConfigUrls(urls));
    QCOMPARE(KOVDataBase::getConfigServerUrls(), urls);
    QVERIFY(KOVDataBase::updateConfigUrls({"http://d/"}));
    QCOMPARE(KOVDataBase::getConfigServerUrls(), QStringList{"http://d/"});
    QVERIFY(KOVDataBase::updateConfigUrls({}));
    QCOMPARE(KOVDataBase::getConfigServerUrls(), QStringList());
    // After the empty update no config_url row remains, and no other row was touched.
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from sys.config")).toInt(), otherRows);
}

void tst_KOVDataBaseServerTables::prefixListCannotWidenTheFilter_data()
{
    QTest::addColumn<QString>("carrier");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("honest"); // the list with its bad items left out

    const auto row = [](const char *name, const char *carrier, const char *stored,
                        const char *honest) {
        QTest::newRow(name) << QString::fromUtf8(carrier) << QString::fromUtf8(stored)
                            << QString::fromUtf8(honest);
    };
    // Each row stores a list containing text other than quoted literals; "honest" keeps only its
    // literal items.
    row("CMCC closes the list", "CMCC", "'134') or 1=1 --", "");
    row("CMCC after a good item", "CMCC", "'135','134') or 1=1 --", "'135'");
    row("CUTC or-true", "CUTC", "'130') or ('1'='1", "");
    row("CTCC second statement", "CTCC", "'133'); delete from num.mseg; --", "");
    row("CTCC subquery", "CTCC", "select substr(seg,1,3) from num.mseg", "");
    // Unquoted numbers are not literals, so nothing of this list counts.
    row("bare numbers never matched", "CMCC", "134,135", "");
    // Blanks around quoted literals are tolerated; both items count.
    row("blanks around literals", "CUTC", " '130' , '131'", "'130','131'");
}

void tst_KOVDataBaseServerTables::prefixListCannotWidenTheFilter()
{
    QFETCH(QString, carrier);
    QFETCH(QString, stored);
    QFETCH(QString, honest);
    // The total row count is taken first, so the end of the test can see whether any stored text
    // changed the table.
    const int segments = SqlTest::value(QStringLiteral("select count(*) from num.mseg")).toInt();

    storePrefixes(carrier, honest);
    // The count the filter should give: that of the honest list alone.
    const int expected = carrierCount(carrier);
    storePrefixes(carrier, stored);
    // Only this carrier has a list, since each update replaces all of them, so the concatenation
    // equals the stored text.
    QCOMPARE(KOVDataBase::getCMCC() + KOVDataBase::getCUTC() + KOVDataBase::getCTCC(), stored);
    // The extra text in the stored list must not change the filter's result.
    QCOMPARE(carrierCount(carrier), expected);
    // Guards against a trivial pass: the honest count must not already cover every segment.
    QVERIFY(expected < segments);
    // The table is unchanged, so no part of the stored list acted on it; see the "second
    // statement" row.
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from num.mseg")).toInt(), segments);
}

// Generates a main() that runs the tests with a QCoreApplication. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_KOVDataBaseServerTables)
#include "tst_KOVDataBaseServerTables.moc"
