/*
 * Tests the file helpers of the check tabs. It covers where a save proposal starts, which user
 * codes and task keys may name cache folders and cached copies, and how result files are packed
 * into one zip. initTestCase opens a test database, because the proposal reads the export folder
 * setting through KOVDataBase. Every test writes its inputs into the one temporary folder,
 * m_files, which lives for the whole run. Files written under the same name, such as r.zip,
 * replace each other between calls, and the tests rely on this.
 */
#include <shared/checktabs/ResultFiles.h>

#include <DaysAround.h>
#include <DbTestFixture.h>
#include <TestBound.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using checktabs::ResultFiles;

// Each slot checks one rule of ResultFiles. The data slots feed the same body with names and user
// codes that must be refused.
class tst_ResultFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void proposalStartsInTheExportFolderOrHome();
    void proposalOfNoPlainNameIsTheFolderAlone_data();
    void proposalOfNoPlainNameIsTheFolderAlone();
    void cacheFolderTakesOnlyAPlainUserCode_data();
    void cacheFolderTakesOnlyAPlainUserCode();
    void cachedCopyLiesInTheFoldersOfItsTask();
    void archiveHoldsTheFilesByName();
    void failingArchiveLeavesTheTargetAsItWas();

private:
    // Writes data into the named file under m_files, replacing earlier content because WriteOnly
    // truncates, and returns the full path that callers hand to ResultFiles.
    QString write(const QString &name, const QByteArray &data)
    {
        QFile file(m_files.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return file.fileName();
    }
    // Gives the whole content of a file, or empty bytes if it cannot be opened, so a missing copy
    // never equals an expected non-empty content.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // Opened once in initTestCase; the export folder setting that proposal reads is stored there.
    std::unique_ptr<DbTestFixture> m_database;
    // Shared by all tests; its path also serves as the stored export folder.
    QTemporaryDir m_files;
};

void tst_ResultFiles::initTestCase()
{
    m_database = std::make_unique<DbTestFixture>();
    QVERIFY(m_database->isOpen());
}

void tst_ResultFiles::proposalStartsInTheExportFolderOrHome()
{
    // With no export folder stored, the proposal falls back to the home folder and appends the
    // name after a slash, so "N_1" gives home + "/N_1".
    QVERIFY(KOVDataBase::updateExportDir(QString()));
    QCOMPARE(ResultFiles::proposal("N_1"), QDir::homePath() + "/N_1");
    QVERIFY(KOVDataBase::updateExportDir(m_files.path()));
    QCOMPARE(ResultFiles::proposal("N_1"), m_files.path() + "/N_1");
}

void tst_ResultFiles::proposalOfNoPlainNameIsTheFolderAlone_data()
{
    // Names as the tabs build them from a provider name and batch ids.
    QTest::addColumn<QString>("name");
    // Each name either climbs out of the folder, is absolute, holds a backslash or a control
    // character, or is empty. For every one of them the expected proposal drops the name and gives
    // the export folder alone.
    QTest::newRow("climbing batch id") << "N_x/../../../.config/autostart/x.desktop";
    QTest::newRow("absolute batch id") << "N_/home/u/.profile";
    QTest::newRow("backslash in the provider") << "a\\b_1";
    QTest::newRow("control character") << "N_1\n2";
    QTest::newRow("dot-dot alone") << "..";
    QTest::newRow("empty") << "";
}

void tst_ResultFiles::proposalOfNoPlainNameIsTheFolderAlone()
{
    QFETCH(QString, name);
    QVERIFY(KOVDataBase::updateExportDir(m_files.path()));
    QCOMPARE(ResultFiles::proposal(name), m_files.path());
}

void tst_ResultFiles::cacheFolderTakesOnlyAPlainUserCode_data()
{
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<bool>("made");
    // The process id keeps the folder apart from other runs, and the test removes it again at the
    // end.
    QTest::newRow("plain") << QStringLiteral("rf%1").arg(QCoreApplication::applicationPid()) << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("parent") << QStringLiteral("..") << false;
    QTest::newRow("slash") << QStringLiteral("a/../../b") << false;
}

void tst_ResultFiles::cacheFolderTakesOnlyAPlainUserCode()
{
    QFETCH(QString, userCode);
    QFETCH(bool, made);
    // The test accepts any day DaysAround saw between its construction and close(), so a month
    // change during the call does not fail the check.
    DaysAround days;
    const QString folder = ResultFiles::cacheFolder("bzjc", userCode);
    days.close();
    // An empty result means the code was refused; only the plain row expects a folder that exists.
    QCOMPARE(!folder.isEmpty(), made);
    if (made) {
        QVERIFY(QDir(folder).exists());
        QVERIFY2(days.anyDay([&](const QDate &day) {
                     // The expected layout is /Data/<user code>/cache/<task>/download/<year and
                     // month as yyyyMM>/, with a trailing slash.
                     return folder.endsWith("/Data/" + userCode + "/cache/bzjc/download/" + day.toString("yyyyMM") + "/");
                 }),
                 qPrintable(folder));
        // The folder tree is removed relative to the application directory, one level up, where
        // the helper made it.
        QDir(QCoreApplication::applicationDirPath() + "/../Data/" + userCode).removeRecursively();
    }
}

void tst_ResultFiles::cachedCopyLiesInTheFoldersOfItsTask()
{
    const QString folder = m_files.path() + "/cache/";
    QDir().mkpath(folder);
    const QString saved = write("r.zip", "first");
    // saveToCache copies the file into one subfolder per key under folder and returns the copy's
    // path. Keys {"p", "1_2"} and {"p_1", "2"} would give the same name if joined with '_', so
    // separate folders keep both copies.
    QCOMPARE(ResultFiles::saveToCache(saved, folder, {"p", "1_2"}), folder + "p/1_2/r.zip");
    write("r.zip", "second");
    // Provider and batch id would join into the same name as above.
    QCOMPARE(ResultFiles::saveToCache(saved, folder, {"p_1", "2"}), folder + "p_1/2/r.zip");
    QCOMPARE(read(folder + "p/1_2/r.zip"), QByteArray("first"));
    QCOMPARE(read(folder + "p_1/2/r.zip"), QByteArray("second"));
    write("r.zip", "third");
    // Saving under the same keys again replaces the earlier copy in place.
    QCOMPARE(ResultFiles::saveToCache(saved, folder, {"p", "1_2"}), folder + "p/1_2/r.zip");
    QCOMPARE(read(folder + "p/1_2/r.zip"), QByteArray("third"));

    // Keys that climb, are empty or are missing give an empty path. The final check shows that
    // "../B3" wrote nothing beside the cache folder.
    for (const QStringList &keys : {QStringList{"../B3"}, QStringList{"p", ".."}, QStringList{"p", ""}, QStringList()})
        QVERIFY2(ResultFiles::saveToCache(saved, folder, keys).isEmpty(), qPrintable(keys.join('|')));
    QVERIFY(!QFileInfo::exists(m_files.path() + "/B3"));
}

void tst_ResultFiles::archiveHoldsTheFilesByName()
{
    // The archive must list the entries by file name alone, without their folders. `unzip -Z1`
    // prints one name per line, and the test needs unzip on the path.
    const QStringList files{write("11.zip", "a"), write("12.zip", "b")};
    const QString archive = m_files.filePath("all.zip");
    QVERIFY(ResultFiles::archive(archive, files));
    QProcess unzip;
    unzip.start("unzip", {"-Z1", archive});
    QVERIFY(TestBound::waitForProcess(unzip, QStringLiteral("unzip")));
    QCOMPARE(QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             QStringList({"11.zip", "12.zip"}));
}

void tst_ResultFiles::failingArchiveLeavesTheTargetAsItWas()
{
    const QString target = write("kept.zip", "what the user had");
    // A missing source makes the archive fail, and the existing target keeps its bytes. A target
    // whose folder does not exist fails as well.
    QVERIFY(!ResultFiles::archive(target, {write("21.zip", "a"), m_files.filePath("missing.zip")}));
    QCOMPARE(read(target), QByteArray("what the user had"));
    QVERIFY(!ResultFiles::archive(m_files.filePath("no/such/folder/x.zip"), {write("22.zip", "a")}));
}

QTEST_GUILESS_MAIN(tst_ResultFiles)
#include "tst_ResultFiles.moc"
