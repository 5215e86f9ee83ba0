/*
 * Tests VersionCheck: compare() as a group-wise numeric test of whether one dotted version is
 * lower than another, and the needUpdate()/isForce() decision taken from the versioninfo element
 * of a document fetched from sys.config's appconfig_url. The own version comes from
 * KOVDataBase::getAppVersion, which initTestCase requires to be 7.8.6 so the decision rows have a
 * fixed base. init() makes a fresh HttpTestServer for each case, and the rows serve a document, an
 * HTTP status or an encoded body, or point the address at a refused port; any document that cannot
 * be read must offer nothing.
 */
#include <core/services/VersionCheck.h>

#include <database/KOVDataBase.h>

#include <DbTestFixture.h>
#include <HostileBodies.h>
#include <HttpTestServer.h>
#include <SqlTestHelpers.h>

#include <QtTest>

class tst_VersionCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void compare_data();
    void compare();
    void decision_data();
    void decision();
    void unreadableDocumentOffersNothing_data();
    void unreadableDocumentOffersNothing();
    void labelledPlainDocumentIsRead_data();
    void labelledPlainDocumentIsRead();

private:
    void setConfigUrl(const QString &url);

    DbTestFixture m_db;
    std::unique_ptr<HttpTestServer> m_server;
};

namespace {

// Puts minver and maxver into the attributes as given, so rows can pass malformed or empty
// versions.
QByteArray versionDocument(const QString &minver, const QString &maxver)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Halvane>\n"
                          "  <versioninfo minver=\"%1\" maxver=\"%2\"/>\n</Halvane>\n")
        .arg(minver, maxver)
        .toUtf8();
}

} // namespace

void tst_VersionCheck::initTestCase()
{
    QVERIFY(m_db.isOpen());
    // Every decision row depends on this own version.
    QCOMPARE(KOVDataBase::getAppVersion(), QStringLiteral("7.8.6"));
}

void tst_VersionCheck::init()
{
    m_server = std::make_unique<HttpTestServer>();
    setConfigUrl(m_server->url(QStringLiteral("/version.xml")));
}

// Deleting before inserting keeps a single appconfig_url row.
void tst_VersionCheck::setConfigUrl(const QString &url)
{
    QVERIFY(SqlTest::exec(QStringLiteral("delete from sys.config where name='appconfig_url'")));
    QVERIFY(SqlTest::exec(QStringLiteral("insert into sys.config values('appconfig_url',?)"), {url}));
}

void tst_VersionCheck::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("lower");

    // Groups compare by numeric value, not as text: 9 is below 10 although "9" sorts after "1".
    QTest::newRow("1.9.9 < 1.10.0") << "1.9.9" << "1.10.0" << true;
    QTest::newRow("1.10.0 > 1.9.9") << "1.10.0" << "1.9.9" << false;
    QTest::newRow("equal") << "7.8.6" << "7.8.6" << false;
    QTest::newRow("leading zero equal") << "01.2.3" << "1.2.3" << false;
    QTest::newRow("leading zero equal, reversed") << "1.2.3" << "01.2.3" << false;
    QTest::newRow("third group") << "1.2.3" << "1.2.4" << true;
    QTest::newRow("first group decides") << "2.0.0" << "1.99.99" << false;
    QTest::newRow("first group by value") << "9.0.0" << "10.0.0" << true;
    // A group past 32 bits still compares by its value: 2 is below 99999999999.
    QTest::newRow("beyond 32 bits") << "1.2.3" << "1.99999999999.0" << true;
    QTest::newRow("beyond 32 bits, reversed") << "1.99999999999.0" << "1.2.3" << false;
    // Leading zeros of a few megabytes are dropped in one pass.
    const QString zeros(3000000, '0');
    QTest::newRow("megabytes of leading zeros") << zeros + "1.2.3" << "1.2.4" << true;
    // The third group of "1.2." followed by zeros is 0, below 3, so 1.2.3 is not lower.
    QTest::newRow("megabytes of zeros") << "1.2.3" << "1.2." + zeros << false;
}

void tst_VersionCheck::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, lower);
    // compare(a, b) is true only when a is strictly lower; equal versions give false.
    QCOMPARE(VersionCheck::compare(a, b), lower);
}

void tst_VersionCheck::decision_data()
{
    QTest::addColumn<QString>("minver");
    QTest::addColumn<QString>("maxver");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("force");

    // The own version is 7.8.6.
    QTest::newRow("newest is own") << "7.0.0" << "7.8.6" << false << false;
    QTest::newRow("newest below own") << "7.0.0" << "7.8.5" << false << false;
    // An update is offered when 7.8.6 is below maxver, and forced when it is below minver: in the
    // forced row 7.8.6 is below 7.9.0, while here it equals minver 7.8.6, so the update stays
    // optional.
    QTest::newRow("optional") << "7.8.6" << "7.8.7" << true << false;
    QTest::newRow("optional, own above lowest") << "7.0.0" << "7.10.0" << true << false;
    QTest::newRow("forced") << "7.9.0" << "8.0.0" << true << true;
    // maxver must be three dot-separated groups of digits; a malformed maxver or minver in any row
    // below offers nothing, even where the other bound is valid.
    QTest::newRow("no digits") << "7.0.0" << "12345" << false << false;
    QTest::newRow("two groups") << "7.0.0" << "8.0" << false << false;
    QTest::newRow("four groups") << "7.0.0" << "8.0.0.1" << false << false;
    QTest::newRow("letters") << "7.0.0" << "8.a.0" << false << false;
    QTest::newRow("trailing blank") << "7.0.0" << "8.0.0 " << false << false;
    QTest::newRow("empty group") << "7.0.0" << "8..0" << false << false;
    QTest::newRow("malformed lowest") << "7.0" << "8.0.0" << false << false;
    QTest::newRow("missing lowest") << "" << "8.0.0" << false << false;
}

void tst_VersionCheck::decision()
{
    QFETCH(QString, minver);
    QFETCH(QString, maxver);
    QFETCH(bool, update);
    QFETCH(bool, force);

    m_server->serve(QStringLiteral("/version.xml"), versionDocument(minver, maxver), "text/xml");
    VersionCheck check;
    // isForce is false before needUpdate has run: needUpdate is what settles it.
    QVERIFY(!check.isForce());
    QCOMPARE(check.needUpdate(), update);
    QCOMPARE(check.isForce(), force);
}

void tst_VersionCheck::unreadableDocumentOffersNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("body");

    const QByteArray forced = versionDocument(QStringLiteral("9.0.0"), QStringLiteral("9.0.0"));
    // versioninfo must be the root's first child: a comment or another element before it makes the
    // document unreadable.
    QTest::newRow("versioninfo behind a comment")
        << "200" << QByteArray("<Halvane><!-- new --><versioninfo minver=\"9.0.0\" maxver=\"9.0.0\"/></Halvane>");
    QTest::newRow("versioninfo not first")
        << "200" << QByteArray("<Halvane><note/><versioninfo minver=\"9.0.0\" maxver=\"9.0.0\"/></Halvane>");
    QTest::newRow("other root")
        << "200" << QByteArray("<Halvane2><versioninfo minver=\"9.0.0\" maxver=\"9.0.0\"/></Halvane2>");
    QTest::newRow("not well-formed") << "200" << QByteArray("<Halvane><versioninfo minver=\"9.0.0\"");
    QTest::newRow("document behind a 404") << "404" << forced;
    QTest::newRow("refused connection") << "refused" << forced;
    // A document type declaration rejects the document, so the entity is never expanded into a
    // version.
    QTest::newRow("document type declaration")
        << "200" << QByteArray("<!DOCTYPE Halvane [<!ENTITY v \"9.0.0\">]>"
                               "<Halvane><versioninfo minver=\"&v;\" maxver=\"&v;\"/></Halvane>");
    // Sent so although the check asked for the document as it is.
    QTest::newRow("document in gzip") << "gzip" << forced;
    QTest::newRow("document in deflate") << "deflate" << forced;
    // versioninfo itself is readable here, yet nesting deeper than allowed after it rejects the
    // whole document.
    QTest::newRow("nested past the depth limit")
        << "200" << "<Halvane><versioninfo minver=\"9.0.0\" maxver=\"9.0.0\"/>" + QByteArray("<a>").repeated(32)
                        + QByteArray("</a>").repeated(32) + "</Halvane>";
}

void tst_VersionCheck::unreadableDocumentOffersNothing()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, body);

    // gzip and deflate rows send the body encoded by HostileBodies and labelled with that
    // encoding; other numbers serve body with that HTTP status.
    if (kind == QLatin1String("200"))
        m_server->serve(QStringLiteral("/version.xml"), body, "text/xml");
    else if (kind == QLatin1String("refused"))
        setConfigUrl(HttpTestServer::refusedUrl(QStringLiteral("/version.xml")));
    else if (kind == QLatin1String("gzip") || kind == QLatin1String("deflate"))
        m_server->serveEncoded(QStringLiteral("/version.xml"), kind.toLatin1(),
                               HostileBodies::encoded(body, kind.toLatin1()), "text/xml");
    else
        m_server->serveStatus(QStringLiteral("/version.xml"), kind.toInt(), body);

    VersionCheck check;
    QVERIFY(!check.needUpdate());
    QVERIFY(!check.isForce());
}

void tst_VersionCheck::labelledPlainDocumentIsRead_data()
{
    // HostileBodies adds the rows and their label column.
    HostileBodies::addPlainLabelRows();
}

void tst_VersionCheck::labelledPlainDocumentIsRead()
{
    QFETCH(QByteArray, label);

    // The body is plain despite its label, and the check reads it: 7.8.6 is below both 7.9.0 and
    // 8.0.0, so the update is offered and forced.
    m_server->serveEncoded(QStringLiteral("/version.xml"), label,
                           versionDocument(QStringLiteral("7.9.0"), QStringLiteral("8.0.0")), "text/xml");
    VersionCheck check;
    QVERIFY(check.needUpdate());
    QVERIFY(check.isForce());
}

QTEST_GUILESS_MAIN(tst_VersionCheck)
#include "tst_VersionCheck.moc"
