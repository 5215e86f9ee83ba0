/*
 * Compares GbkMd5::hex with known lowercase-hex MD5 digests of text encoded as GBK, covering
 * ASCII, empty text, Chinese and a character GBK cannot encode.
 */
#include <base/GbkMd5.h>

#include <QtTest>

class tst_GbkMd5 : public QObject
{
    Q_OBJECT

private slots:
    void hashesTheGbkBytes_data();
    void hashesTheGbkBytes();
};

void tst_GbkMd5::hashesTheGbkBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("md5");

    QTest::newRow("ASCII") << "secret" << "5eb65d433a752f20d1da4eb86c784c8a";
    // With no bytes to hash, the result is still the digest of zero bytes.
    QTest::newRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
    // MD5 of C3 DC C2 EB; the UTF-8 bytes would give a8105204604a0b11e916f3879aae3b0b.
    QTest::newRow("Chinese") << "密码" << "d2293e30f0c964c5f6242486aa8a483c";
    QTest::newRow("character outside GBK") << "a\u0e01b" << "0166d849f21a9d699d896ea2a79a375f"; // "a?b"
    QTest::newRow("Chinese and digits") << "张三丰2024" << "a7b40ab7100ae371a9b33330900bddca";
}

void tst_GbkMd5::hashesTheGbkBytes()
{
    QFETCH(QString, text);
    QFETCH(QString, md5);
    QCOMPARE(GbkMd5::hex(text), md5);
}

QTEST_APPLESS_MAIN(tst_GbkMd5)
#include "tst_GbkMd5.moc"
