/*
 * Tests that the import and export start folders fall back from the stored folder to the desktop
 * and then to the home folder when the one before does not exist. It also tests that a folder that
 * cannot be stored leaves the earlier one stored and writes one debug line. initTestCase opens a
 * test database and points HOME and XDG_CONFIG_HOME at a temporary folder, so each row's Desktop
 * and lists folders live there. Each row writes both settings before reading the start folders
 * back.
 */
#include <shared/common/StartFolder.h>

#include <DbTestFixture.h>
#include <DebugCapture.h>
#include <StorageFault.h>

#include <database/KOVDataBase.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// File dialogs must start in a folder that exists: given a missing one, Qt's dialog proposes
// its name as the file name, and pressing Save writes beside it.
class tst_StartFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsInAnExistingFolder_data();
    void startsInAnExistingFolder();
    void folderThatCannotBeStoredIsOnlyLogged_data();
    void folderThatCannotBeStoredIsOnlyLogged();

private:
    std::unique_ptr<DbTestFixture> m_database;
    QTemporaryDir m_home;
};

void tst_StartFolder::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
    QVERIFY(m_home.isValid());
    // The desktop folder is the XDG default under the home folder.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Keeps the config folder inside the temporary home, so no user-dirs settings from outside it
    // can move the desktop folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
    // "lists" is the existing stored folder of the first row and the kept folder of the
    // storage-fault test.
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("lists")));
}

void tst_StartFolder::startsInAnExistingFolder_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QString>("expected");

    QTest::newRow("stored folder") << "lists" << true << "lists";
    QTest::newRow("none stored, desktop") << "" << true << "Desktop";
    QTest::newRow("stored folder gone, desktop") << "gone" << true << "Desktop";
    QTest::newRow("none stored, no desktop") << "" << false << "";
    QTest::newRow("stored folder gone, no desktop") << "gone" << false << "";
}

void tst_StartFolder::startsInAnExistingFolder()
{
    QFETCH(QString, stored);
    QFETCH(bool, desktop);
    QFETCH(QString, expected);

    QDir home(m_home.path());
    if (desktop)
        QVERIFY(home.mkpath(QStringLiteral("Desktop")));
    else
        QVERIFY(!home.exists(QStringLiteral("Desktop")) || home.rmdir(QStringLiteral("Desktop")));
    // An empty row value becomes a null string, meaning no folder stored; "gone" names a folder
    // that is never made.
    const QString storedPath = stored.isEmpty() ? QString() : home.filePath(stored);
    // An empty expected value means the home folder, the last fallback, which is the temporary
    // folder because HOME points there.
    const QString expectedPath = expected.isEmpty() ? QDir::homePath() : home.filePath(expected);

    QVERIFY(KOVDataBase::updateImportDir(storedPath));
    QVERIFY(KOVDataBase::updateExportDir(storedPath));
    QCOMPARE(StartFolder::forImport(), expectedPath);
    QCOMPARE(StartFolder::forExport(), expectedPath);
}

void tst_StartFolder::folderThatCannotBeStoredIsOnlyLogged_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("fault");
    for (const char *setting : {"import_dir", "export_dir"}) {
        QTest::newRow((QByteArray(setting) + ", full disk").constData()) << setting << int(StorageFault::Full);
        QTest::newRow((QByteArray(setting) + ", read-only").constData()) << setting << int(StorageFault::ReadOnly);
    }
}

// Remembering the folder of a chosen file is a convenience: when it cannot be stored, the
// caller is told and goes on, the folder stored before stays, and a debug line says so.
void tst_StartFolder::folderThatCannotBeStoredIsOnlyLogged()
{
    QFETCH(QString, setting);
    QFETCH(int, fault);
    const bool import = setting == QLatin1String("import_dir");
    const auto remember = import ? &StartFolder::rememberImport : &StartFolder::rememberExport;
    const auto stored = import ? &KOVDataBase::getImportDir : &KOVDataBase::getExportDir;
    const QString kept = m_home.filePath(QStringLiteral("lists"));
    // This folder is never created and has a non-Latin name with a space, so both the stored value
    // and the debug line must carry it unchanged.
    const QString chosen = m_home.filePath(QStringLiteral("名单 2"));

    DebugCapture debug;
    // Storing with working storage logs nothing, so the single line counted later comes from the
    // fault alone.
    QVERIFY(remember(kept));
    QCOMPARE(debug.takeLines(), QStringList());
    bool remembered = true;
    {
        // The fault lasts only for this block, so the retry below runs with working storage.
        StorageFault storage{StorageFault::Kind(fault)};
        QVERIFY(storage.isActive());
        remembered = remember(chosen);
    }
    QVERIFY(!remembered);
    QCOMPARE(stored(), kept);
    const QStringList lines = debug.takeLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(DebugCapture::countSystemLines(lines, QStringLiteral("Cannot store %1 \"%2\"").arg(setting, chosen)), 1);

    // Once the fault ends, the same folder stores normally.
    QVERIFY(remember(chosen));
    QCOMPARE(stored(), chosen);
}

QTEST_GUILESS_MAIN(tst_StartFolder)
#include "tst_StartFolder.moc"
