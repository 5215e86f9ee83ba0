/*
 * Checks Registry against a file under a fresh XDG_CONFIG_HOME: init runs before every test
 * function, so each begins with no registry file. Tests write through one Registry and read
 * through a second one made afterwards, so what they compare is what reached the file, and keys
 * are given with either backslashes or slashes.
 */
#include <win/Registry.h>

#include <QtTest>

namespace {

const char kUninstall[] = "HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall";

} // namespace

class tst_Registry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fileInUserConfigFolder();
    void valuesSurviveInFile();
    void removeKeyTakesOnlyThatKey();
    void emptyKeyIsNeverRemoved_data();
    void emptyKeyIsNeverRemoved();

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

void tst_Registry::init()
{
    // Replacing the pointer deletes the previous folder, so nothing one test wrote is seen by the
    // next.
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // Set before any Registry is made: fileInUserConfigFolder expects filePath to follow this
    // variable.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

void tst_Registry::fileInUserConfigFolder()
{
    QCOMPARE(Registry::filePath(), m_config->path() + QStringLiteral("/Halvane/registry.ini"));
}

void tst_Registry::valuesSurviveInFile()
{
    const QString key = QStringLiteral("HKEY_CURRENT_USER\\Software\\Halvane");
    {
        // Scoped so this Registry is gone before the file is checked for and reopened.
        Registry registry;
        QVERIFY(!registry.hasKey(key));
        QVERIFY(registry.setValue(key, QStringLiteral("DisplayName"), QStringLiteral("号码助手")));
    }
    QVERIFY(QFile::exists(Registry::filePath()));
    Registry reopened;
    QVERIFY(reopened.hasKey(QStringLiteral("HKEY_CURRENT_USER/Software/Halvane/")));
    QVERIFY(reopened.hasKey(QStringLiteral("HKEY_CURRENT_USER/Software")));
    QCOMPARE(reopened.value(key, QStringLiteral("DisplayName")).toString(), QStringLiteral("号码助手"));
    // The third argument is what value gives for a name the key lacks, here 7.
    QCOMPARE(reopened.value(key, QStringLiteral("Missing"), 7).toInt(), 7);
}

void tst_Registry::removeKeyTakesOnlyThatKey()
{
    const QString uninstall = QLatin1String(kUninstall);
    Registry registry;
    QVERIFY(registry.setValue(uninstall + QStringLiteral("/Halvane"), QStringLiteral("DisplayName"), QStringLiteral("Halvane")));
    QVERIFY(registry.setValue(uninstall + QStringLiteral("/Halvane/Sub"), QStringLiteral("x"), 1));
    // Shares the prefix "Halvane" with the key removed next, so it shows removal goes by whole
    // path parts, not by text prefix.
    QVERIFY(registry.setValue(uninstall + QStringLiteral("/HalvaneOther"), QStringLiteral("DisplayName"), QStringLiteral("Other")));

    QVERIFY(registry.removeKey(uninstall + QStringLiteral("/Halvane")));
    Registry reopened;
    QVERIFY(!reopened.hasKey(uninstall + QStringLiteral("/Halvane")));
    QVERIFY(!reopened.hasKey(uninstall + QStringLiteral("/Halvane/Sub")));
    QVERIFY(reopened.hasKey(uninstall + QStringLiteral("/HalvaneOther")));
    // Removing what is not there leaves it not there.
    QVERIFY(reopened.removeKey(uninstall + QStringLiteral("/Halvane")));
}

void tst_Registry::emptyKeyIsNeverRemoved_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString();
    // Nothing but separators, taken as the empty key: removeKey must refuse it rather than clear
    // everything, and the last check sees kUninstall kept.
    QTest::newRow("slashes") << QStringLiteral("/\\/");
}

void tst_Registry::emptyKeyIsNeverRemoved()
{
    QFETCH(QString, key);
    Registry registry;
    QVERIFY(registry.setValue(QLatin1String(kUninstall), QStringLiteral("x"), 1));
    QVERIFY(!registry.hasKey(key));
    QVERIFY(!registry.removeKey(key));
    QVERIFY(registry.hasKey(QLatin1String(kUninstall)));
}

QTEST_GUILESS_MAIN(tst_Registry)
#include "tst_Registry.moc"
