/*
 * Checks ReadInstallInfo, which reads an install description file into a CInstallInfo of folders,
 * files, shortcuts and uninstall registry fields, and GetEnvVar, the environment lookup.
 * InstallFixture writes the described tree and files under a temporary root, and fixture.path maps
 * a relative name to its place there. Rows pin which of two install_dir elements counts, that
 * program_group is read only after file_list, and that a missing file gives an all-empty result.
 */
#include "InstallFixture.h"

#include <uninstaller/ReadInstallInfo.h>

#include <ScopedEnvironment.h>

#include <QtTest>
#include <QTextCodec>

class tst_ReadInstallInfo : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryField();
    void orderDependentLookups_data();
    void orderDependentLookups();
    void missingFileLeavesEverythingEmpty();
    void longEnvironmentValues();
};

void tst_ReadInstallInfo::readsEveryField()
{
    InstallFixture fixture;
    QVERIFY(fixture.build());
    // The fixture's default description sits in the app folder as install.xml, and the environment
    // variable it names resolves to the fixture's root folder.
    const CInstallInfo info = ReadInstallInfo(fixture.path(InstallFixture::kApp + QStringLiteral("/install.xml")));

    const QString root = fixture.path(QStringLiteral("root"));
    const QString product = root + QStringLiteral("/Corp/Halvane");
    QCOMPARE(info.installRoot, root);
    QCOMPARE(info.corporationFolder, root + QStringLiteral("/Corp"));
    QCOMPARE(info.productFolder, product);
    QCOMPARE(info.appFolder, product + QStringLiteral("/bin"));
    QCOMPARE(info.dataFolder, product + QStringLiteral("/Data"));
    QCOMPARE(info.cacheFolder, product + QStringLiteral("/cache"));
    QCOMPARE(info.logFolder, product + QStringLiteral("/log"));
    QCOMPARE(info.tempFolder, product + QStringLiteral("/temp"));
    // folders lists eight paths in this order: the install root, the corporation and product
    // folders, then the five folders below the product.
    QCOMPARE(info.folders, (QStringList{root, info.corporationFolder, product, info.appFolder, info.dataFolder,
                                        info.cacheFolder, info.logFolder, info.tempFolder}));
    QCOMPARE(info.programGroup, QStringLiteral("Halvane"));

    QCOMPARE(info.files.size(), 6);
    QCOMPARE(info.files.at(1).name, QStringLiteral("libx.so"));
    QCOMPARE(info.files.at(1).type, QStringLiteral("app"));
    QCOMPARE(info.files.at(1).subdir, QStringLiteral("/plugins"));
    // Without "type" the type is empty, which the worker treats like "app".
    QCOMPARE(info.files.at(2).type, QString());
    // The subdir is kept as written, backslash included; separators are not converted.
    QCOMPARE(info.files.at(2).subdir, QStringLiteral("\\lang"));

    QCOMPARE(info.shortcuts.size(), 4);
    QCOMPARE(info.shortcuts.at(2).link, QStringLiteral("卸载Halvane.desktop"));
    QCOMPARE(info.shortcuts.at(2).target, QStringLiteral("KOVUninstall"));
    QCOMPARE(info.shortcuts.at(2).pos, QStringLiteral("program"));
    // pos keeps the case written in the description: program in one entry, Desktop in another.
    QCOMPARE(info.shortcuts.at(3).pos, QStringLiteral("Desktop"));

    QCOMPARE(info.regItem, QStringLiteral("Halvane"));
    QCOMPARE(info.publisher, QStringLiteral("Halvane"));
    QCOMPARE(info.displayIcon, QStringLiteral("HalvaneApp"));
    QCOMPARE(info.urlInfoAbout, QStringLiteral("http://localhost/"));
    QCOMPARE(info.uninstallName, QStringLiteral("KOVUninstall"));
}

void tst_ReadInstallInfo::orderDependentLookups_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("installRoot"); // "-" none, "~" the home folder, else below it
    QTest::addColumn<QString>("programGroup");
    QTest::addColumn<int>("files");

    // primarypath and secondarypath name environment variables; the second is used when the first
    // is not set.
    QTest::newRow("primary path set") << "<i><install_dir primarypath='KOV_TEST_ROOT' secondarypath='HOME'/></i>"
                                      << "root" << "" << 0;
    QTest::newRow("primary path unset") << "<i><install_dir primarypath='KOV_TEST_NOSUCH' secondarypath='KOV_TEST_ROOT'/></i>"
                                        << "root" << "" << 0;
    // Of two install_dir elements only the first counts, so HOME wins over the root variable.
    QTest::newRow("two install_dir: the first")
            << "<i><install_dir primarypath='HOME'/><install_dir primarypath='KOV_TEST_ROOT'/></i>" << "~" << "" << 0;
    // A program_group before file_list is not read and stays empty, though the file list still
    // yields its file; after file_list it is read.
    QTest::newRow("program_group before file_list")
            << "<i><program_group>G</program_group><file_list><file>a</file></file_list></i>" << "-" << "" << 1;
    QTest::newRow("program_group after file_list")
            << "<i><file_list><file>a</file><file>b</file></file_list><program_group>G</program_group></i>"
            << "-" << "G" << 2;
    // The root element may have any name.
    QTest::newRow("root's name not looked at") << "<anything><program_group>G</program_group></anything>"
                                               << "-" << "G" << 0;
    // The entity inside GBK text is decoded after conversion, giving a plain &.
    QTest::newRow("GBK with entities")
            << "<?xml version='1.0' encoding='GBK'?><i><program_group>号码&amp;助手</program_group></i>"
            << "-" << "号码&助手" << 0;
}

void tst_ReadInstallInfo::orderDependentLookups()
{
    QFETCH(QString, xml);
    QFETCH(QString, installRoot);
    QFETCH(QString, programGroup);
    QFETCH(int, files);

    InstallFixture fixture;
    // Rows that declare GBK are written as GBK bytes so the declaration matches the file; all
    // others are written as UTF-8.
    const bool gbk = xml.contains(QLatin1String("GBK"));
    QVERIFY(fixture.write(QStringLiteral("install.xml"),
                          gbk ? QTextCodec::codecForName("GBK")->fromUnicode(xml) : xml.toUtf8()));
    const CInstallInfo info = ReadInstallInfo(fixture.path(QStringLiteral("install.xml")));

    if (installRoot == QLatin1String("-"))
        QCOMPARE(info.installRoot, QString());
    else
        QCOMPARE(info.installRoot, installRoot == QLatin1String("~") ? QString::fromLocal8Bit(qgetenv("HOME"))
                                                                     : fixture.path(installRoot));
    QCOMPARE(info.programGroup, programGroup);
    QCOMPARE(info.files.size(), files);
}

void tst_ReadInstallInfo::missingFileLeavesEverythingEmpty()
{
    InstallFixture fixture;
    // The fixture is never built, so no install.xml exists; ReadInstallInfo still returns, with
    // every checked field empty.
    const CInstallInfo info = ReadInstallInfo(fixture.path(QStringLiteral("install.xml")));
    QVERIFY(info.installRoot.isEmpty() && info.appFolder.isEmpty() && info.programGroup.isEmpty());
    QVERIFY(info.folders.isEmpty() && info.files.isEmpty() && info.shortcuts.isEmpty() && info.regItem.isEmpty());
}

void tst_ReadInstallInfo::longEnvironmentValues()
{
    // Five characters of /opt/ plus 2000 x's make 2005, so GetEnvVar must return a value of that
    // length whole.
    const QString value = QStringLiteral("/opt/") + QString(2000, QLatin1Char('x'));
    const ScopedEnvironment variable("KOV_TEST_LONG", value.toLocal8Bit());
    QCOMPARE(GetEnvVar(QStringLiteral("KOV_TEST_LONG")), value);
    // An unset variable and an empty name both give an empty string.
    QCOMPARE(GetEnvVar(QStringLiteral("KOV_TEST_NOSUCH_AT_ALL")), QString());
    QCOMPARE(GetEnvVar(QString()), QString());
}

QTEST_GUILESS_MAIN(tst_ReadInstallInfo)
#include "tst_ReadInstallInfo.moc"
