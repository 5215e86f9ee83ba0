/*
 * Checks how applySystemProxy reads ProxyEnable and ProxyServer under systemProxyKey. Each row
 * writes its values into an emptied key, sets a known application proxy and calls
 * applySystemProxy. It then expects either an HTTP proxy with the row's host and port or the
 * earlier proxy unchanged.
 */
#include <common/SystemProxy.h>

#include <win/Registry.h>

#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QtTest>

class tst_SystemProxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void takesOnlyAnEnabledHostAndPort_data();
    void takesOnlyAnEnabledHostAndPort();

private:
    QTemporaryDir m_config;
};

void tst_SystemProxy::initTestCase()
{
    QVERIFY(m_config.isValid());
    // This is set before any row runs, so configuration files resolved through this variable go to
    // the temporary directory.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void tst_SystemProxy::takesOnlyAnEnabledHostAndPort_data()
{
    QTest::addColumn<QString>("enable");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("host"); // "" : the proxy stays as it was
    QTest::addColumn<int>("port");

    QTest::newRow("enabled") << "1" << "127.0.0.1:3128" << "127.0.0.1" << 3128;
    // Every row after the first expects no change: the proxy is disabled, or the server has an
    // empty or non-numeric port, no colon, no host, or a port above 65535.
    QTest::newRow("disabled") << "0" << "127.0.0.1:3128" << "" << 0;
    QTest::newRow("no port") << "1" << "host:" << "" << 0;
    QTest::newRow("port not a number") << "1" << "host:x" << "" << 0;
    QTest::newRow("no colon") << "1" << "host" << "" << 0;
    QTest::newRow("no host") << "1" << ":3128" << "" << 0;
    QTest::newRow("port out of range") << "1" << "host:70000" << "" << 0;
    QTest::newRow("not set") << "" << "" << "" << 0;
}

void tst_SystemProxy::takesOnlyAnEnabledHostAndPort()
{
    QFETCH(QString, enable);
    QFETCH(QString, server);
    QFETCH(QString, host);
    QFETCH(int, port);

    Registry registry;
    // The key is either removed or was already absent, so no row sees values left by the one
    // before; empty columns leave their value unwritten.
    QVERIFY(registry.removeKey(systemProxyKey()) || !registry.hasKey(systemProxyKey()));
    if (!enable.isEmpty())
        QVERIFY(registry.setValue(systemProxyKey(), QStringLiteral("ProxyEnable"), enable));
    if (!server.isEmpty())
        QVERIFY(registry.setValue(systemProxyKey(), QStringLiteral("ProxyServer"), server));

    // A SOCKS5 proxy named before on port 1 differs from any HTTP result, so equality shows that
    // nothing was applied.
    const QNetworkProxy before(QNetworkProxy::Socks5Proxy, QStringLiteral("before"), 1);
    QNetworkProxy::setApplicationProxy(before);
    applySystemProxy();
    const QNetworkProxy after = QNetworkProxy::applicationProxy();
    if (host.isEmpty()) {
        QCOMPARE(after, before);
    } else {
        QCOMPARE(after.type(), QNetworkProxy::HttpProxy);
        QCOMPARE(after.hostName(), host);
        QCOMPARE(int(after.port()), port);
        QVERIFY(after.user().isEmpty());
    }
}

QTEST_GUILESS_MAIN(tst_SystemProxy)
#include "tst_SystemProxy.moc"
