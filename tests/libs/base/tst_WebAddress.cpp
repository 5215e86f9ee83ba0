/*
 * Checks that WebAddress::isWeb accepts only http and https addresses that have a host, for both
 * the string overload and the QUrl overload.
 */
#include <base/WebAddress.h>

#include <QUrl>
#include <QtTest>

class tst_WebAddress : public QObject
{
    Q_OBJECT

private slots:
    void onlyWebAddressesWithAHostPass_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("web");
        QTest::newRow("http") << "http://ads.example/a?x=1&y=2" << true;
        // The scheme matches whatever its letter case.
        QTest::newRow("https, upper-case scheme") << "HTTPS://pay.example/sso/pay.html" << true;
        // Signed links and advertisements carry text the server chose: the host decides.
        QTest::newRow("quote in the path") << "https://ads.example/\" onclick=\"x" << true;
        QTest::newRow("no host") << "http:pay.html" << false;
        QTest::newRow("relative") << "pay.html" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        // A host alone is not enough: the scheme must also be one of the two web schemes.
        QTest::newRow("other scheme with a host") << "ftp://files.example/a" << false;
    }

    void onlyWebAddressesWithAHostPass()
    {
        QFETCH(QString, address);
        QFETCH(bool, web);
        QCOMPARE(WebAddress::isWeb(address), web);
        // QUrl parses the same text, and both overloads must give the same verdict for every row.
        QCOMPARE(WebAddress::isWeb(QUrl(address)), web);
    }
};

QTEST_GUILESS_MAIN(tst_WebAddress)
#include "tst_WebAddress.moc"
