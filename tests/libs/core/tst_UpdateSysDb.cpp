/*
 * Runs UpdateSysDb::updateDataBase against a local HttpTestServer and checks through KOVDataBase
 * what each refresh stored. Before each test, init() makes a new server, points sys.config's
 * dataconfig_url at its /data.xml and stores known old values for every item. refresh() then
 * serves an XML document rooted at Halvane and runs an update. Tests compare settings, lists and
 * client entries with those old values: well-formed items must be stored, empty or malformed ones
 * skipped on their own, and a rejected document, failed fetch or failed store must return false
 * and change no setting.
 */
#include <core/services/DownloadLimits.h>
#include <core/services/UpdateSysDb.h>

#include <database/KOVDataBase.h>

#include <DbTestFixture.h>
#include <HttpTestServer.h>
#include <SqlTestHelpers.h>

#include <QElapsedTimer>
#include <QtTest>

class tst_UpdateSysDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void storesEveryItem();
    void emptyItemsKeepStored_data();
    void emptyItemsKeepStored();
    void laterEntriesWin();
    void clientEntryWithoutPortIsNotStored();
    void clientIdThatIsNoPlainNameIsNotStored();
    void malformedValuesAreSkipped_data();
    void malformedValuesAreSkipped();
    void carrierPrefixesStoredAsTheyCome();
    void rejectedDocumentStoresNothing_data();
    void rejectedDocumentStoresNothing();
    void documentPastTimeLimitStoresNothing();
    void aStoreThatFailsEndsTheRefresh();

private:
    // A stored value for every item, so tests can see what a refresh leaves alone.
    static void storeKnownValues();
    // Serves the document first, then runs a fresh UpdateSysDb, which fetches from the address
    // init() stored; the bool is updateDataBase's verdict on the whole refresh.
    bool refresh(const QByteArray &document);
    // Wraps items in an XML declaration and the root Halvane, the only root accepted: the same
    // item under a lowercase halvane root is rejected.
    static QByteArray halvane(const QByteArray &children);

    DbTestFixture m_db;
    // Replaced in init() before each test, so no path or status served in one test is still served
    // in the next.
    std::unique_ptr<HttpTestServer> m_server;
};

namespace {

// The list values storeKnownValues() stores; tests compare the lists with these to show a refresh
// left them as they were.
const QMap<QString, QString> kOldTextAds{{QStringLiteral("http://old.example/t"), QStringLiteral("old text")}};
const QMap<QString, QString> kOldPageAds{{QStringLiteral("ad_app2_help"), QStringLiteral("http://old.example/help")}};
const QMap<QString, QString> kOldPrefixes{{QStringLiteral("CMCC"), QStringLiteral("134")}};
// A client entry holds, in order, its name, notice link, host and port, the order the checks of
// stored entries read them in.
const QMap<QString, QStringList> kOldClients{
    {QStringLiteral("tekh"), {QStringLiteral("old"), QString(), QStringLiteral("old.example"), QStringLiteral("8080")}}};

// Deleting before inserting keeps a single dataconfig_url row. A failing QVERIFY here returns only
// from this helper, with the test marked failed.
void setConfigUrl(const QString &url)
{
    QVERIFY(SqlTest::exec(QStringLiteral("delete from sys.config where name='dataconfig_url'")));
    QVERIFY(SqlTest::exec(QStringLiteral("insert into sys.config values('dataconfig_url',?)"), {url}));
}

// The ten single-valued settings keyed by their element names, so one QCOMPARE of two snapshots
// shows any change; website_url and website_title both come from the website element, its
// attribute and its text.
QMap<QString, QString> allSettings()
{
    return {
        {QStringLiteral("banner_ad"), KOVDataBase::getLocalBannerAd()},
        {QStringLiteral("banner_topad"), KOVDataBase::getLocalBannerTopAd()},
        {QStringLiteral("banner_bottomad"), KOVDataBase::getLocalBannerBottomAd()},
        {QStringLiteral("helpme_url"), KOVDataBase::getHelpmeUrl()},
        {QStringLiteral("riddle_url"), KOVDataBase::getRiddleUrl()},
        {QStringLiteral("sso_account_url"), KOVDataBase::getSSOAccountUrl()},
        {QStringLiteral("sso_reg_url"), KOVDataBase::getSSORegUrl()},
        {QStringLiteral("sso_pay_url"), KOVDataBase::getSSOPayUrl()},
        {QStringLiteral("website_url"), KOVDataBase::getWebsiteUrl()},
        {QStringLiteral("website_title"), KOVDataBase::getWebsiteTitle()},
    };
}

} // namespace

void tst_UpdateSysDb::initTestCase()
{
    QVERIFY(m_db.isOpen());
}

// Runs before each test function and each data row, so every case starts with a new server, the
// address pointing at it and the old values in place.
void tst_UpdateSysDb::init()
{
    m_server = std::make_unique<HttpTestServer>();
    setConfigUrl(m_server->url(QStringLiteral("/data.xml")));
    storeKnownValues();
}

void tst_UpdateSysDb::storeKnownValues()
{
    QVERIFY(KOVDataBase::updateBannerAd(QStringLiteral("old banner")));
    QVERIFY(KOVDataBase::updateBannerTopAd(QStringLiteral("old top")));
    QVERIFY(KOVDataBase::updateBannerBottomAd(QStringLiteral("old bottom")));
    QVERIFY(KOVDataBase::updateHelpmeUrl(QStringLiteral("http://old.example/helpme")));
    QVERIFY(KOVDataBase::updateRiddleUrl(QStringLiteral("http://old.example/riddle")));
    QVERIFY(KOVDataBase::updateSSOAccountUrl(QStringLiteral("http://old.example/account")));
    QVERIFY(KOVDataBase::updateSSORegUrl(QStringLiteral("http://old.example/reg")));
    QVERIFY(KOVDataBase::updateSSOPayUrl(QStringLiteral("http://old.example/pay")));
    QVERIFY(KOVDataBase::updateWebsiteUrl(QStringLiteral("http://old.example/")));
    QVERIFY(KOVDataBase::updateWebsiteTitle(QStringLiteral("old site")));
    QVERIFY(KOVDataBase::updateTextAd(kOldTextAds));
    QVERIFY(KOVDataBase::updatePageAd(kOldPageAds));
    QVERIFY(KOVDataBase::updateCorpPrefix(kOldPrefixes));
    // Stores the client entries with a default host and port, which getClientDefaultHost and
    // getClientDefaultPort return.
    QVERIFY(KOVDataBase::updateClientConfig(kOldClients, QStringLiteral("old.example"), QStringLiteral("86")));
}

bool tst_UpdateSysDb::refresh(const QByteArray &document)
{
    m_server->serve(QStringLiteral("/data.xml"), document, "text/xml");
    UpdateSysDb update;
    return update.updateDataBase();
}

QByteArray tst_UpdateSysDb::halvane(const QByteArray &children)
{
    // For children <a/> this gives the declaration, <Halvane>, <a/> and </Halvane>, each on its
    // own line.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Halvane>\n" + children + "\n</Halvane>\n";
}

void tst_UpdateSysDb::storesEveryItem()
{
    const QByteArray document = halvane(R"x(
  <banner_ad>新横幅</banner_ad>
  <banner_topad>top</banner_topad>
  <banner_bottomad>bottom</banner_bottomad>
  <helpme_url>http://svc.example/help</helpme_url>
  <sso_reg_url>https://sso.example/reg</sso_reg_url>
  <sso_pay_url>https://sso.example/pay</sso_pay_url>
  <sso_account_url>https://sso.example/account</sso_account_url>
  <riddle_url>http://svc.example/riddle?a=1</riddle_url>
  <website website_url="http://www.example.com/">示例网站</website>
  <text_ads>
    <ad link="http://svc.example/a1">第一条</ad>
    <ad link="http://svc.example/a2">second</ad>
  </text_ads>
  <page_ads>
    <ad link="http://svc.example/index_up.html">ad_app2_index_up</ad>
    <page link="http://svc.example/zxsh.html">ad_app2_zxsh</page>
  </page_ads>
  <corp_prefix>
    <corp corp="CMCC">134,135,136</corp>
    <corp corp="CUTC">130,131</corp>
  </corp_prefix>
  <client_config default_host="svc.example" default_port="86">
    <client name="甲" notice_url="http://svc.example/notice" host="numchk.example" port="8086">tekh</client>
    <client name="乙" notice_url="" host="10.0.0.7" port="86">dukh</client>
  </client_config>
  <unknown>ignored</unknown>)x");
    // The unknown element is ignored: the refresh still succeeds and stores every known item.
    QVERIFY(refresh(document));

    const QMap<QString, QString> expected{
        {QStringLiteral("banner_ad"), QStringLiteral("新横幅")},
        {QStringLiteral("banner_topad"), QStringLiteral("top")},
        {QStringLiteral("banner_bottomad"), QStringLiteral("bottom")},
        {QStringLiteral("helpme_url"), QStringLiteral("http://svc.example/help")},
        {QStringLiteral("riddle_url"), QStringLiteral("http://svc.example/riddle?a=1")},
        {QStringLiteral("sso_account_url"), QStringLiteral("https://sso.example/account")},
        {QStringLiteral("sso_reg_url"), QStringLiteral("https://sso.example/reg")},
        {QStringLiteral("sso_pay_url"), QStringLiteral("https://sso.example/pay")},
        {QStringLiteral("website_url"), QStringLiteral("http://www.example.com/")},
        {QStringLiteral("website_title"), QStringLiteral("示例网站")},
    };
    QCOMPARE(allSettings(), expected);
    // Text ads are keyed by their link attribute; page ads by their text, with the link as the
    // value.
    QCOMPARE(KOVDataBase::getLocalTextAds(),
             (QMap<QString, QString>{{QStringLiteral("http://svc.example/a1"), QStringLiteral("第一条")},
                                     {QStringLiteral("http://svc.example/a2"), QStringLiteral("second")}}));
    QCOMPARE(KOVDataBase::getLocalPageAds(),
             (QMap<QString, QString>{{QStringLiteral("ad_app2_index_up"), QStringLiteral("http://svc.example/index_up.html")},
                                     {QStringLiteral("ad_app2_zxsh"), QStringLiteral("http://svc.example/zxsh.html")}}));
    // Prefix lists are stored per corp attribute as their text came; no CTCC entry was sent, so
    // its getter gives an empty string.
    QCOMPARE(KOVDataBase::getCMCC(), QStringLiteral("134,135,136"));
    QCOMPARE(KOVDataBase::getCUTC(), QStringLiteral("130,131"));
    QCOMPARE(KOVDataBase::getCTCC(), QString());

    const QMap<QString, QStringList> clients = KOVDataBase::getLocalClientConfigs();
    // A default entry is listed beside the two client ids, which are the element texts; QMap sorts
    // its keys, giving default, dukh, tekh.
    QCOMPARE(clients.keys(), (QStringList{QStringLiteral("default"), QStringLiteral("dukh"), QStringLiteral("tekh")}));
    QCOMPARE(clients.value(QStringLiteral("tekh")),
             (QStringList{QStringLiteral("甲"), QStringLiteral("http://svc.example/notice"),
                          QStringLiteral("numchk.example"), QStringLiteral("8086")}));
    // An empty notice_url attribute is stored as a null string.
    QCOMPARE(clients.value(QStringLiteral("dukh")),
             (QStringList{QStringLiteral("乙"), QString(), QStringLiteral("10.0.0.7"), QStringLiteral("86")}));
    QCOMPARE(KOVDataBase::getClientDefaultHost(), QStringLiteral("svc.example"));
    QCOMPARE(KOVDataBase::getClientDefaultPort(), QStringLiteral("86"));
}

// Each row sends items with nothing to store; the refresh must accept them and leave every old
// value, list and client entry as init() stored it.
void tst_UpdateSysDb::emptyItemsKeepStored_data()
{
    QTest::addColumn<QByteArray>("children");

    QTest::newRow("nothing at all") << QByteArray();
    QTest::newRow("empty texts")
        << QByteArray("<banner_ad></banner_ad><banner_topad/><banner_bottomad></banner_bottomad>"
                      "<helpme_url/><riddle_url/><sso_account_url/><sso_reg_url/><sso_pay_url/>");
    QTest::newRow("website without address")
        << QByteArray("<website>title only</website>");
    QTest::newRow("website without title")
        << QByteArray("<website website_url=\"http://new.example/\"></website>");
    QTest::newRow("empty list sections")
        << QByteArray("<text_ads/><page_ads></page_ads><corp_prefix/>");
    // Without a default_port, or with an empty default_host, the whole client_config section is
    // dropped, its otherwise valid tekh entry too.
    QTest::newRow("client_config without default_port")
        << QByteArray("<client_config default_host=\"new.example\">"
                      "<c name=\"n\" host=\"new.example\" port=\"86\">tekh</c></client_config>");
    QTest::newRow("client_config with an empty default_host")
        << QByteArray("<client_config default_host=\"\" default_port=\"86\">"
                      "<c name=\"n\" host=\"new.example\" port=\"86\">tekh</c></client_config>");
    QTest::newRow("client_config without entries")
        << QByteArray("<client_config default_host=\"new.example\" default_port=\"86\"/>");
}

void tst_UpdateSysDb::emptyItemsKeepStored()
{
    QFETCH(QByteArray, children);

    const QMap<QString, QString> before = allSettings();
    const QMap<QString, QStringList> clientsBefore = KOVDataBase::getLocalClientConfigs();
    // Items with nothing to store are no failure: the refresh still reports success.
    QVERIFY(refresh(halvane(children)));
    QCOMPARE(allSettings(), before);
    QCOMPARE(KOVDataBase::getLocalTextAds(), kOldTextAds);
    QCOMPARE(KOVDataBase::getLocalPageAds(), kOldPageAds);
    QCOMPARE(KOVDataBase::getCMCC(), QStringLiteral("134"));
    QCOMPARE(KOVDataBase::getLocalClientConfigs(), clientsBefore);
}

// A repeated item keeps its last value, and text ads from repeated sections merge by link, a later
// ad replacing an earlier one of the same link.
void tst_UpdateSysDb::laterEntriesWin()
{
    const QByteArray document = halvane(R"x(
  <banner_ad>first</banner_ad>
  <text_ads>
    <ad link="http://svc.example/same">earlier</ad>
    <ad link="http://svc.example/other">other</ad>
    <ad link="http://svc.example/same">later</ad>
  </text_ads>
  <banner_ad>second</banner_ad>
  <text_ads>
    <ad link="http://svc.example/other">other, from the second section</ad>
  </text_ads>)x");
    QVERIFY(refresh(document));

    QCOMPARE(KOVDataBase::getLocalBannerAd(), QStringLiteral("second"));
    // Trace: same is set to earlier and then to later; other is set in the first section and
    // replaced in the second, while same stays though the second section lacks it.
    QCOMPARE(KOVDataBase::getLocalTextAds(),
             (QMap<QString, QString>{{QStringLiteral("http://svc.example/other"), QStringLiteral("other, from the second section")},
                                     {QStringLiteral("http://svc.example/same"), QStringLiteral("later")}}));
}

// An entry without a port, or with an empty one, is skipped on its own; the rest of the section is
// stored.
void tst_UpdateSysDb::clientEntryWithoutPortIsNotStored()
{
    const QByteArray document = halvane(R"x(
  <client_config default_host="svc.example" default_port="86">
    <c name="with port" notice_url="http://svc.example/n" host="a.example" port="8086">tekh</c>
    <c name="without port" notice_url="http://svc.example/n" host="b.example">dukh</c>
    <c name="empty port" notice_url="http://svc.example/n" host="c.example" port="">wool</c>
  </client_config>)x");
    QVERIFY(refresh(document));

    const QMap<QString, QStringList> clients = KOVDataBase::getLocalClientConfigs();
    QCOMPARE(clients.keys(), (QStringList{QStringLiteral("default"), QStringLiteral("tekh")}));
    QCOMPARE(clients.value(QStringLiteral("tekh")).value(0), QStringLiteral("with port"));
}

// The client id, which is the element text, must be a plain name: ids of .., paths with slashes or
// backslashes, a line break or nothing at all are skipped.
void tst_UpdateSysDb::clientIdThatIsNoPlainNameIsNotStored()
{
    const QByteArray document = halvane(R"x(
  <client_config default_host="svc.example" default_port="86">
    <c name="plain" host="a.example" port="86">tekh</c>
    <c name="up" host="a.example" port="86">..</c>
    <c name="climbing" host="a.example" port="86">../../etc</c>
    <c name="absolute" host="a.example" port="86">/tmp/x</c>
    <c name="backslash" host="a.example" port="86">a\b</c>
    <c name="line break" host="a.example" port="86">a&#10;b</c>
    <c name="empty" host="a.example" port="86"></c>
  </client_config>)x");
    QVERIFY(refresh(document));

    const QMap<QString, QStringList> clients = KOVDataBase::getLocalClientConfigs();
    QCOMPARE(clients.keys(), (QStringList{QStringLiteral("default"), QStringLiteral("tekh")}));
    QCOMPARE(clients.value(QStringLiteral("tekh")).value(0), QStringLiteral("plain"));
}

// Each row holds one malformed value: links need an http or https scheme and no blanks, hosts no
// slash or quote, ports plain digits within range. In every client row the defaults or the only
// entry are bad, and the stored client list stays as it was.
void tst_UpdateSysDb::malformedValuesAreSkipped_data()
{
    QTest::addColumn<QByteArray>("children");

    QTest::newRow("script link") << QByteArray("<helpme_url>javascript:alert(1)</helpme_url>");
    QTest::newRow("file link") << QByteArray("<sso_pay_url>file:///etc/passwd</sso_pay_url>");
    QTest::newRow("link without scheme") << QByteArray("<riddle_url>svc.example/riddle</riddle_url>");
    QTest::newRow("link with blanks") << QByteArray("<sso_reg_url>http://svc example/reg</sso_reg_url>");
    QTest::newRow("website link") << QByteArray("<website website_url=\"ftp://svc.example/\">t</website>");
    QTest::newRow("text ad link") << QByteArray("<text_ads><ad link=\"data:text/html,x\">t</ad></text_ads>");
    QTest::newRow("page ad link") << QByteArray("<page_ads><ad link=\"javascript:x()\">ad_app2_help</ad></page_ads>");
    QTest::newRow("default host")
        << QByteArray("<client_config default_host=\"svc.example/x\" default_port=\"86\">"
                      "<c host=\"a.example\" port=\"86\">tekh</c></client_config>");
    QTest::newRow("default port")
        << QByteArray("<client_config default_host=\"svc.example\" default_port=\"86;\">"
                      "<c host=\"a.example\" port=\"86\">tekh</c></client_config>");
    QTest::newRow("entry host")
        << QByteArray("<client_config default_host=\"svc.example\" default_port=\"86\">"
                      "<c host=\"a.example' or '1\" port=\"86\">tekh</c></client_config>");
    QTest::newRow("entry port")
        << QByteArray("<client_config default_host=\"svc.example\" default_port=\"86\">"
                      "<c host=\"a.example\" port=\"+86\">tekh</c></client_config>");
    QTest::newRow("port out of range")
        << QByteArray("<client_config default_host=\"svc.example\" default_port=\"86\">"
                      "<c host=\"a.example\" port=\"70000\">tekh</c></client_config>");
}

void tst_UpdateSysDb::malformedValuesAreSkipped()
{
    QFETCH(QByteArray, children);

    const QMap<QString, QString> before = allSettings();
    const QMap<QString, QStringList> clientsBefore = KOVDataBase::getLocalClientConfigs();
    // A well-formed item beside it is stored all the same.
    QVERIFY(refresh(halvane(children + "<banner_topad>fresh</banner_topad>")));

    // Only banner_topad may change: the malformed item is skipped on its own instead of failing
    // the refresh.
    QMap<QString, QString> expected = before;
    expected.insert(QStringLiteral("banner_topad"), QStringLiteral("fresh"));
    QCOMPARE(allSettings(), expected);
    QCOMPARE(KOVDataBase::getLocalTextAds(), kOldTextAds);
    QCOMPARE(KOVDataBase::getLocalPageAds(), kOldPageAds);
    QCOMPARE(KOVDataBase::getLocalClientConfigs(), clientsBefore);
}

// Prefix text is stored verbatim, quotes included, and a comment node inside corp_prefix yields an
// entry with no corp.
void tst_UpdateSysDb::carrierPrefixesStoredAsTheyCome()
{
    const QByteArray document = halvane(R"x(
  <corp_prefix>
    <c corp="CMCC">134','135</c>
    <!-- a comment adds an empty entry -->
  </corp_prefix>
  <client_config default_host="svc.example" default_port="86">
    <c name="n" notice_url="javascript:x()" host="a.example" port="86">tekh</c>
  </client_config>)x");
    QVERIFY(refresh(document));

    QCOMPARE(KOVDataBase::getCMCC(), QStringLiteral("134','135"));
    // coalesce treats a null corp and an empty one alike; exactly one such row, from the comment.
    QCOMPARE(SqlTest::value(QStringLiteral("select count(*) from sys.corp_prefix where coalesce(corp,'')=''")).toInt(), 1);
    // A malformed notice link is dropped from an otherwise usable entry.
    QCOMPARE(KOVDataBase::getLocalClientConfigs().value(QStringLiteral("tekh")),
             (QStringList{QStringLiteral("n"), QString(), QStringLiteral("a.example"), QStringLiteral("86")}));
}

// kind picks how the answer fails: 200 serves body as XML, another number serves body with that
// HTTP status, refused points the address at a port that refuses connections, and noUrl deletes
// the stored address.
void tst_UpdateSysDb::rejectedDocumentStoresNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("body");

    const QByteArray good = halvane("<banner_ad>new</banner_ad>");
    // The root name is matched case-sensitively.
    QTest::newRow("other root") << "200" << QByteArray("<halvane><banner_ad>new</banner_ad></halvane>");
    QTest::newRow("not well-formed") << "200" << QByteArray("<Halvane><banner_ad>new</Halvane>");
    QTest::newRow("empty body") << "200" << QByteArray();
    QTest::newRow("document behind a 404") << "404" << good;
    QTest::newRow("document behind a 500") << "500" << good;
    QTest::newRow("refused connection") << "refused" << good;
    QTest::newRow("no address stored") << "noUrl" << good;
    // Well-formed, but a document type declaration rejects the whole document, so its entity never
    // reaches a stored value.
    QTest::newRow("document type declaration")
        << "200" << QByteArray("<!DOCTYPE Halvane [<!ENTITY b \"new\">]><Halvane><banner_ad>&b;</banner_ad></Halvane>");
    // The root and the item are two levels; 31 more pass the limit of 32.
    QTest::newRow("nested past the depth limit")
        << "200" << halvane("<banner_ad>" + QByteArray("<a>").repeated(31) + "new" + QByteArray("</a>").repeated(31) + "</banner_ad>");
    // Spaces as long as the cap, after a valid item, put the body over the cap by the length of
    // the rest of the document.
    QTest::newRow("longer than the document cap")
        << "200" << halvane("<banner_ad>new</banner_ad>" + QByteArray(int(DownloadLimits::DefaultDocumentCap), ' '));
}

void tst_UpdateSysDb::rejectedDocumentStoresNothing()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, body);

    if (kind == QLatin1String("200"))
        m_server->serve(QStringLiteral("/data.xml"), body, "text/xml");
    else if (kind == QLatin1String("refused"))
        setConfigUrl(HttpTestServer::refusedUrl(QStringLiteral("/data.xml")));
    else if (kind == QLatin1String("noUrl"))
        QVERIFY(SqlTest::exec(QStringLiteral("delete from sys.config where name='dataconfig_url'")));
    else
        m_server->serveStatus(QStringLiteral("/data.xml"), kind.toInt(), body);

    // The snapshot is taken after the server or address is set up, just before the update runs.
    const QMap<QString, QString> before = allSettings();
    UpdateSysDb update;
    QVERIFY(!update.updateDataBase());
    QCOMPARE(allSettings(), before);
}

// The time limit of 10 s is fixed: this case runs only in the test labelled slow.
void tst_UpdateSysDb::documentPastTimeLimitStoresNothing()
{
    // Skipped unless KOV_SLOW_TESTS is set, since the case takes at least ten seconds.
    if (!qEnvironmentVariableIsSet("KOV_SLOW_TESTS"))
        QSKIP("slow: run with KOV_SLOW_TESTS set");

    // The whole document arrives, but the answer announces one byte more and never ends.
    m_server->serveStall(QStringLiteral("/data.xml"), halvane("<banner_ad>new</banner_ad>"));
    const QMap<QString, QString> before = allSettings();

    UpdateSysDb update;
    QElapsedTimer clock;
    clock.start();
    // The stalled answer must end in failure, not in a wait without end.
    QVERIFY(!update.updateDataBase());
    // Not before the limit; how long after it goes to the test log.
    QVERIFY(clock.elapsed() >= 9900);
    qInfo("the document was given up after %lld ms", clock.elapsed());
    QCOMPARE(allSettings(), before);
}

// Another program holding sys.db fails each store after its wait while the start waits: the
// first that fails ends the refresh, and what is stored stays.
void tst_UpdateSysDb::aStoreThatFailsEndsTheRefresh()
{
    const QMap<QString, QString> before = allSettings();
    // The trigger aborts every insert into sys.config, so the first setting store fails; it is
    // dropped before any check so that a failing check cannot leave it for later tests.
    QVERIFY(SqlTest::exec(QStringLiteral("create trigger sys.refuse_setting before insert on config "
                                         "begin select raise(abort, 'refused'); end")));
    const bool refreshed = refresh(halvane(R"x(
  <banner_ad>新横幅</banner_ad>
  <text_ads><ad link="http://svc.example/a1">第一条</ad></text_ads>)x"));
    QVERIFY(SqlTest::exec(QStringLiteral("drop trigger sys.refuse_setting")));
    QVERIFY(!refreshed);
    QCOMPARE(allSettings(), before);
    // The old text ads still in place show that nothing was stored after the failing store.
    QCOMPARE(KOVDataBase::getLocalTextAds(), kOldTextAds);
}

QTEST_GUILESS_MAIN(tst_UpdateSysDb)
#include "tst_UpdateSysDb.moc"
