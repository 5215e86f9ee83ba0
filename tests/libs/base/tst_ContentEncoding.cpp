/*
 * Checks two things about compressed bodies. First, ContentEncoding::isCompressed tells from a
 * Content-Encoding value whether any coding it lists compresses. Second, a request carrying
 * ContentEncoding's accept header gets the server's encoded bytes untouched, while a request
 * without that header gets them decoded by Qt. The second test runs a local HttpTestServer and a
 * QNetworkAccessManager, and waits for the reply's finished signal before it reads anything.
 */
#include <base/ContentEncoding.h>

#include <HostileBodies.h>
#include <HttpTestServer.h>
#include <TestBound.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtTest>

#include <memory>

class tst_ContentEncoding : public QObject
{
    Q_OBJECT

private slots:
    void onlyCompressingCodingsAreRefused_data();
    void onlyCompressingCodingsAreRefused();
    void bodyAskedForAsItIsComesUndecoded_data();
    void bodyAskedForAsItIsComesUndecoded();
};

void tst_ContentEncoding::onlyCompressingCodingsAreRefused_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("compressed");

    QTest::newRow("no header") << QByteArray() << false;
    QTest::newRow("identity") << QByteArray("identity") << false;
    // Labels some servers give a plain body.
    QTest::newRow("none") << QByteArray("none") << false;
    QTest::newRow("a character set") << QByteArray("UTF-8") << false;
    QTest::newRow("binary") << QByteArray("binary") << false;
    QTest::newRow("blanks only") << QByteArray("  ") << false;
    QTest::newRow("a list of plain labels") << QByteArray("identity, none,,") << false;
    // A coding must be a whole list element: "gzipped" contains "gzip" but names no coding.
    QTest::newRow("a coding's name inside another word") << QByteArray("gzipped") << false;

    for (const char *coding : {"gzip", "x-gzip", "deflate", "compress", "x-compress", "br", "zstd"})
        QTest::newRow(coding) << QByteArray(coding) << true;
    // Letter case and the spaces and tabs around an element do not prevent a match.
    QTest::newRow("other case and blanks") << QByteArray(" GZip\t") << true;
    // One compressing element anywhere in a comma-separated list is enough, even after plain ones.
    QTest::newRow("last of a list") << QByteArray("identity, br") << true;
    QTest::newRow("first of a list without blanks") << QByteArray("deflate,none") << true;
}

void tst_ContentEncoding::onlyCompressingCodingsAreRefused()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, compressed);
    QCOMPARE(ContentEncoding::isCompressed(value), compressed);
}

void tst_ContentEncoding::bodyAskedForAsItIsComesUndecoded_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("askIdentity");

    QTest::newRow("gzip, identity asked for") << QByteArray("gzip") << true;
    QTest::newRow("deflate, identity asked for") << QByteArray("deflate") << true;
    // What every request of Qt 5 gets unless it asks: the body decoded in the network thread.
    QTest::newRow("gzip, nothing asked for") << QByteArray("gzip") << false;
    QTest::newRow("deflate, nothing asked for") << QByteArray("deflate") << false;
}

// A request that names the encodings it takes is not decoded by Qt: the reply's bytes are
// the host's, which the reader's caps then count. Either way the reply names its encoding.
void tst_ContentEncoding::bodyAskedForAsItIsComesUndecoded()
{
    QFETCH(QByteArray, encoding);
    QFETCH(bool, askIdentity);

    // Ten bytes repeated 1000 times make 10,000 bytes that compress well, so sent differs from
    // plain and the last comparison can tell a decoded body from an undecoded one.
    const QByteArray plain = QByteArray("<Halvane/>").repeated(1000);
    const QByteArray sent = HostileBodies::encoded(plain, encoding);
    HttpTestServer server;
    server.serveEncoded(QStringLiteral("/doc.xml"), encoding, sent, "text/xml");

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(server.url(QStringLiteral("/doc.xml"))));
    if (askIdentity)
        request.setRawHeader(ContentEncoding::AcceptHeader, ContentEncoding::Identity);
    // The reply is owned here, so it is deleted when the test returns, whichever comparison fails.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    KOV_WAIT_SIGNAL(finished);

    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->rawHeader(ContentEncoding::ReplyHeader), encoding);
    // When identity is asked for, the bytes are exactly those the server sent; otherwise they are
    // the decoded 10,000 bytes.
    QCOMPARE(reply->readAll(), askIdentity ? sent : plain);
}

QTEST_GUILESS_MAIN(tst_ContentEncoding)
#include "tst_ContentEncoding.moc"
