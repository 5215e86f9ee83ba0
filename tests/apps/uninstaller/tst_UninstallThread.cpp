/*
 * Runs the uninstall worker to its end in this process against an installation tree built by
 * InstallFixture, then compares the tree and the uninstall registry keys with what should remain.
 * runWorker gives the worker a Record with the program path, the user-data choice and no start
 * delay, and a signal spy collects the status it posts. Files belonging to the user or to other
 * applications surround the installation and must survive, even when the description points at
 * them through paths, links or shortcut names. Descriptions whose folders escape or overlap the
 * product must give DescriptionMismatch with nothing touched, and a stop requested right after
 * start must post nothing and change nothing.
 */
#include "InstallFixture.h"
#include "TestBound.h"

#include <uninstaller/UninstallThread.h>

#include <win/Registry.h>

#include <QtTest>

namespace {

// Relative path of the product folder inside the fixture, the base for kept files and added links.
const QString kProduct = QStringLiteral("root/Corp/Halvane");

// Runs the worker to its end in this process; the one status it posted, or -1 for none.
int runWorker(const QString &programPath, bool deleteUserData)
{
    // A startDelayMs of 0 lets the worker begin at once; the spy is attached before start so no
    // posted status is missed.
    UninstallThread::Record record;
    record.programPath = programPath;
    record.deleteUserData = deleteUserData;
    record.startDelayMs = 0;
    UninstallThread worker(record);
    QSignalSpy posted(&worker, &UninstallThread::statusPosted);
    worker.start();
    TestBound::waitForThread(worker, QStringLiteral("the uninstall"));
    // Returns the first argument of the single statusPosted emission; no emission or more than one
    // gives -1, which fails any row expecting a status.
    return posted.size() == 1 ? posted.first().first().toInt() : -1;
}

QString replaced(QString xml, const QString &from, const QString &to)
{
    // xml arrives by value, so the caller's text is left as it was; replace changes every match,
    // and a from that no longer occurs leaves the text unchanged, so that row would silently test
    // the default description.
    return xml.replace(from, to);
}

// Files outside the installation: in the home folder, beside and under the install root,
// elsewhere, on the desktop and in another application's menu folder.
const QStringList kSurroundings = {
    QStringLiteral("keep.txt"), QStringLiteral("root/keep.txt"), QStringLiteral("root/Corp/x/keep.txt"),
    QStringLiteral("elsewhere/keep.txt"), QStringLiteral("Desktop/Tools.desktop"),
    QStringLiteral("Desktop/Thesis.odt"), QStringLiteral(".bashrc"), QStringLiteral(".profile"),
    QStringLiteral(".local/share/applications/Other/other.desktop"),
};

// Points the XDG desktop folder at folder, relative to the home folder.
bool setDesktop(InstallFixture &fixture, const QString &folder)
{
    // An empty folder gives XDG_DESKTOP_DIR="$HOME/", the home folder itself; "Desktop" gives
    // "$HOME/Desktop".
    return fixture.write(QStringLiteral(".config/user-dirs.dirs"),
                         "XDG_DESKTOP_DIR=\"$HOME/" + folder.toUtf8() + "\"\n");
}

} // namespace

class tst_UninstallThread : public QObject
{
    Q_OBJECT

private slots:
    void removesDescribedInstallation_data();
    void removesDescribedInstallation();
    void hostileDescriptions_data();
    void hostileDescriptions();
    void leftoversOfEarlierRun_data();
    void leftoversOfEarlierRun();
    void unreadableProgramPath();
    void stopsBeforeNextStep();
};

void tst_UninstallThread::removesDescribedInstallation_data()
{
    // Columns: whether the worker deletes user data, extra files written into the built tree, and
    // the relative paths expected to survive besides the surroundings.
    QTest::addColumn<bool>("deleteUserData");
    QTest::addColumn<QStringList>("extraFiles");
    QTest::addColumn<QStringList>("kept");

    const QStringList everything = {QStringLiteral("root/Corp")};
    // Without user-data deletion the two databases in Data and Data/backup stay.
    QTest::newRow("user data kept")
            << false << QStringList()
            << QStringList{kProduct + "/Data/user.db", kProduct + "/Data/backup/old.db"};
    QTest::newRow("user data deleted, DATA counts as data")
            << true << QStringList() << QStringList();
    // Files not named in the description survive, and so do the folders holding them.
    QTest::newRow("unlisted files stay with their folders")
            << true << QStringList{kProduct + "/Data/mine.txt", kProduct + "/bin/notes.txt"}
            << QStringList{kProduct + "/Data/mine.txt", kProduct + "/bin/notes.txt"};
    // The journal and log SQLite keeps beside a database go with it, and only with it.
    const QStringList besideUser = {kProduct + "/Data/user.db-journal", kProduct + "/Data/user.db-wal",
                                    kProduct + "/Data/user.db-shm"};
    // Only the -journal, -wal and -shm companions of a removed database go with it: old.db's
    // journal goes, but mine.db's journal, a longer suffix and a copy with a numeric suffix stay.
    const QStringList besideOthers = {kProduct + "/Data/backup/old.db-journal", kProduct + "/Data/mine.db-journal",
                                      kProduct + "/Data/user.db-journal.txt", kProduct + "/Data/user.db.20240101120000"};
    QTest::newRow("journals and logs of removed databases")
            << true << besideUser + besideOthers
            << QStringList{kProduct + "/Data/mine.db-journal", kProduct + "/Data/user.db-journal.txt",
                           kProduct + "/Data/user.db.20240101120000"};
    // When the databases stay, every file beside them stays too.
    QTest::newRow("journals and logs of kept databases")
            << false << besideUser + besideOthers
            << QStringList{kProduct + "/Data/user.db", kProduct + "/Data/backup/old.db"} + besideUser + besideOthers;
}

void tst_UninstallThread::removesDescribedInstallation()
{
    QFETCH(bool, deleteUserData);
    QFETCH(QStringList, extraFiles);
    QFETCH(QStringList, kept);

    InstallFixture fixture;
    QVERIFY(fixture.build());
    for (const QString &file : extraFiles)
        QVERIFY(fixture.write(file, "mine"));

    QCOMPARE(runWorker(fixture.programPath(), deleteUserData), int(UninstallThread::Finished));

    // What is left: the kept files with their folders, the surroundings and nothing else.
    QStringList expected = kSurroundings + kept;
    // The folders that stay in every row: the root, the neighbouring x folder, the desktop, the
    // configuration folders with registry.ini, and the menu folders holding another application's
    // shortcut.
    expected << QStringLiteral("root") << QStringLiteral("root/Corp/x") << QStringLiteral("elsewhere")
             << QStringLiteral("Desktop") << QStringLiteral(".config") << QStringLiteral(".config/Halvane")
             << QStringLiteral(".config/Halvane/registry.ini") << QStringLiteral(".local")
             << QStringLiteral(".local/share") << QStringLiteral(".local/share/applications")
             << QStringLiteral(".local/share/applications/Other") << QStringLiteral("root/Corp");
    // Adds each kept file's parent folders up to root/Corp: kProduct/Data/backup/old.db brings
    // kProduct/Data/backup, kProduct/Data and kProduct. Every kept path must lie below root/Corp,
    // or the loop never meets its end condition.
    for (const QString &file : kept) {
        for (QString folder = QFileInfo(file).path(); folder != QLatin1String("root/Corp");
             folder = QFileInfo(folder).path())
            expected << folder;
    }
    // fixture.tree() must return the same sorted list without repeats for the comparison to hold.
    expected.removeDuplicates();
    expected.sort();
    QCOMPARE(fixture.tree(), expected);

    Registry registry;
    // The product's uninstall entry is gone while another application's entry stays.
    QVERIFY(!registry.hasKey(UninstallThread::uninstallKey(QStringLiteral("Halvane"))));
    QVERIFY(registry.hasKey(UninstallThread::uninstallKey(QStringLiteral("Other"))));
}

void tst_UninstallThread::hostileDescriptions_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("desktop"); // the desktop folder in the home folder

    // Every row starts from the fixture's default description and edits one piece of it with
    // replaced.
    const QString xml = InstallFixture::defaultXml();
    const int mismatch = UninstallThread::DescriptionMismatch;
    QTest::newRow("corppath empty") << replaced(xml, "corppath=\"Corp\"", "corppath=\"\"") << mismatch << "Desktop";
    QTest::newRow("corppath ..") << replaced(xml, "corppath=\"Corp\"", "corppath=\"..\"") << mismatch << "Desktop";
    QTest::newRow("productpath empty") << replaced(xml, "productpath=\"Halvane\"", "productpath=\"\"") << mismatch << "Desktop";
    QTest::newRow("cache text empty") << replaced(xml, "<cache>cache</cache>", "<cache></cache>") << mismatch << "Desktop";
    // ../../.. climbs above the product folder.
    QTest::newRow("data above product") << replaced(xml, "<data>Data</data>", "<data>../../..</data>") << mismatch << "Desktop";
    QTest::newRow("log through link outside") << replaced(xml, "<log>log</log>", "<log>outlink</log>") << mismatch << "Desktop";
    QTest::newRow("app folder not own folder") << replaced(xml, "<app>bin</app>", "<app>Data</app>") << mismatch << "Desktop";
    // Removing secondarypath leaves an install root that does not resolve.
    QTest::newRow("install root unset") << replaced(xml, "secondarypath=\"KOV_TEST_ROOT\"", "") << mismatch << "Desktop";
    QTest::newRow("program group escapes") << replaced(xml, "<program_group>Halvane", "<program_group>../..") << mismatch << "Desktop";
    // Moving program_group before file_list leaves it unread, as the ReadInstallInfo tests show,
    // and the run is refused.
    QTest::newRow("program group before file list")
            << replaced(replaced(xml, " <program_group>Halvane</program_group>\n", ""),
                        " <file_list>", " <program_group>Halvane</program_group>\n <file_list>")
            << mismatch << "Desktop";
    QTest::newRow("registry item empty") << replaced(xml, "regitem=\"Halvane\"", "regitem=\"\"") << mismatch << "Desktop";
    QTest::newRow("registry item with path") << replaced(xml, "regitem=\"Halvane\"", "regitem=\"../Other\"") << mismatch << "Desktop";
    // An empty xml makes hostileDescriptions delete the description file after building.
    QTest::newRow("description missing") << QString() << mismatch << "Desktop";

    const int finished = UninstallThread::Finished;
    // Names carrying ../ or backslash paths must not reach outside the installation, so the run
    // ends normally and keep.txt survives.
    QTest::newRow("subdir /../../x") << replaced(xml, "<file_list>\n",
            "<file_list>\n  <file type=\"app\" subdir=\"/../../x\">keep.txt</file>\n"
            "  <file type=\"app\" subdir=\"/../../../..\">keep.txt</file>\n") << finished << "Desktop";
    QTest::newRow("link ../x") << replaced(xml, "<shortcut>\n",
            "<shortcut>\n  <link pos=\"desktop\">../keep.txt</link>\n"
            "  <link pos=\"program\">../../../../../keep.txt</link>\n"
            "  <link pos=\"app\">../../../keep.txt</link>\n") << finished << "Desktop";
    QTest::newRow("file name with path") << replaced(xml, "<file_list>\n",
            "<file_list>\n  <file type=\"app\">..\\..\\..\\keep.txt</file>\n") << finished << "Desktop";
    // The default description with the links hostileDescriptions adds to the cache folder: the
    // links go, their targets stay.
    QTest::newRow("links in cache folder") << xml << finished << "Desktop";

    // Entries that name what is not the installation's own.
    QTest::newRow("desktop shortcut naming a user's file") << replaced(xml, "<shortcut>\n",
            "<shortcut>\n  <link pos=\"desktop\">Thesis.odt</link>\n") << finished << "Desktop";
    // With the desktop set to the home folder, desktop shortcuts named after dot files must not
    // remove those files.
    QTest::newRow("desktop folder is the home folder") << replaced(xml, "<shortcut>\n",
            "<shortcut>\n  <link pos=\"desktop\">.bashrc</link>\n  <link pos=\"desktop\">.profile</link>\n")
            << finished << "";
    // Naming another application's program group and its shortcut stops the run with ShellFolders.
    QTest::newRow("program group of another application") << replaced(replaced(xml,
            "<program_group>Halvane", "<program_group>Other"), "<shortcut>\n",
            "<shortcut>\n  <link pos=\"program\">other.desktop</link>\n")
            << int(UninstallThread::ShellFolders) << "Desktop";
    // Cache, log or data folders that overlap, directly or through the links made in
    // hostileDescriptions, are mismatches: datalink leads to Data and backuplink into Data/backup.
    QTest::newRow("cache is the data folder")
            << replaced(xml, "<cache>cache</cache>", "<cache>Data</cache>") << mismatch << "Desktop";
    QTest::newRow("log is the data folder")
            << replaced(xml, "<log>log</log>", "<log>Data</log>") << mismatch << "Desktop";
    QTest::newRow("data inside the log folder")
            << replaced(xml, "<data>Data</data>", "<data>log/Data</data>") << mismatch << "Desktop";
    QTest::newRow("log links to the data folder")
            << replaced(xml, "<log>log</log>", "<log>datalink</log>") << mismatch << "Desktop";
    QTest::newRow("cache links into the data folder")
            << replaced(xml, "<cache>cache</cache>", "<cache>backuplink</cache>") << mismatch << "Desktop";
    QTest::newRow("temp with a path")
            << replaced(xml, "<temp>temp</temp>", "<temp>../temp</temp>") << mismatch << "Desktop";
    // The product folder one level up, holding the neighbouring product x.
    QTest::newRow("product folder one level up")
            << replaced(replaced(replaced(replaced(replaced(xml,
                    "secondarypath=\"KOV_TEST_ROOT\" corppath=\"Corp\" productpath=\"Halvane\"",
                    "secondarypath=\"HOME\" corppath=\"root\" productpath=\"Corp\""),
                    "<app>bin</app>", "<app>Halvane/bin</app>"), "<data>Data</data>", "<data>Halvane/Data</data>"),
                    "<cache>cache</cache>", "<cache>x</cache>"), "<log>log</log>", "<log>Halvane/log</log>")
            << mismatch << "Desktop";
}

void tst_UninstallThread::hostileDescriptions()
{
    QFETCH(QString, xml);
    QFETCH(int, code);
    QFETCH(QString, desktop);

    InstallFixture fixture;
    // build takes the row's description; setDesktop then points the XDG desktop folder at the
    // row's folder.
    QVERIFY(fixture.build(xml));
    QVERIFY(setDesktop(fixture, desktop));
    if (xml.isEmpty())
        QVERIFY(QFile::remove(fixture.path(InstallFixture::kApp + QStringLiteral("/install.xml"))));
    // Links made after build and before the snapshot: outlink leads out of the product, datalink
    // and backuplink lead into Data, and the cache holds one link to a folder and one to a file,
    // both outside.
    QVERIFY(QFile::link(fixture.path(QStringLiteral("elsewhere")), fixture.path(kProduct + "/outlink")));
    QVERIFY(QFile::link(fixture.path(kProduct + "/Data"), fixture.path(kProduct + "/datalink")));
    QVERIFY(QFile::link(fixture.path(kProduct + "/Data/backup"), fixture.path(kProduct + "/backuplink")));
    QVERIFY(QFile::link(fixture.path(QStringLiteral("elsewhere")), fixture.path(kProduct + "/cache/dirlink")));
    QVERIFY(QFile::link(fixture.path(QStringLiteral("keep.txt")), fixture.path(kProduct + "/cache/filelink")));
    // The tree before the run, links included, is the reference for rows that must change nothing.
    const QStringList before = fixture.tree();

    QCOMPARE(runWorker(fixture.programPath(), true), code);

    // Link targets and user files must survive whatever the status.
    for (const QString &file : kSurroundings)
        QVERIFY2(fixture.exists(file), qPrintable(file));
    if (code == UninstallThread::ShellFolders) {
        // Stopped at the program group: only the installation's own shortcuts went.
        QStringList expected = before;
        expected.removeAll(QStringLiteral("Desktop/Halvane.desktop"));
        expected.removeAll(InstallFixture::kApp + QStringLiteral("/Tools.desktop"));
        QCOMPARE(fixture.tree(), expected);
        return;
    }
    if (code == UninstallThread::DescriptionMismatch) {
        // A mismatch must be found before anything is deleted: not even shortcuts may go.
        QCOMPARE(fixture.tree(), before);
    } else {
        // On Finished the cache links are removed as links, while the surroundings check above
        // shows their targets remained; the program itself is gone too.
        QVERIFY(!fixture.exists(kProduct + "/cache/dirlink"));
        QVERIFY(!fixture.exists(kProduct + "/cache/filelink"));
        QVERIFY(!fixture.exists(InstallFixture::kProgram));
    }
}

void tst_UninstallThread::leftoversOfEarlierRun_data()
{
    // Columns: a path removed before the run, a file added, whether the uninstall registry entry
    // is removed first, and the expected status.
    QTest::addColumn<QString>("remove");
    QTest::addColumn<QString>("add");
    QTest::addColumn<bool>("entryGone");
    QTest::addColumn<int>("code");

    const QString group = QStringLiteral(".local/share/applications/Halvane");
    // A missing group folder or a missing registry entry does not stop the run, while a foreign
    // file in the group folder stops it with ShellFolders.
    QTest::newRow("group folder gone") << group << QString() << false << int(UninstallThread::Finished);
    QTest::newRow("uninstall entry gone") << QString() << QString() << true << int(UninstallThread::Finished);
    QTest::newRow("group folder holds a file") << QString() << group + "/mine.desktop" << false
                                               << int(UninstallThread::ShellFolders);
}

void tst_UninstallThread::leftoversOfEarlierRun()
{
    QFETCH(QString, remove);
    QFETCH(QString, add);
    QFETCH(bool, entryGone);
    QFETCH(int, code);

    InstallFixture fixture;
    QVERIFY(fixture.build());
    if (!remove.isEmpty())
        QVERIFY(QDir(fixture.path(remove)).removeRecursively());
    if (!add.isEmpty())
        QVERIFY(fixture.write(add, "mine"));
    if (entryGone)
        QVERIFY(Registry().removeKey(UninstallThread::uninstallKey(QStringLiteral("Halvane"))));

    QCOMPARE(runWorker(fixture.programPath(), false), code);
    // The shortcuts go first either way; on 109 the rest is still there.
    QVERIFY(!fixture.exists(QStringLiteral("Desktop/Halvane.desktop")));
    // The program and the registry entry remain only when the run did not finish, and the entry
    // only if it existed beforehand.
    QCOMPARE(fixture.exists(InstallFixture::kProgram), code != UninstallThread::Finished);
    QCOMPARE(Registry().hasKey(UninstallThread::uninstallKey(QStringLiteral("Halvane"))),
             code != UninstallThread::Finished && !entryGone);
}

void tst_UninstallThread::unreadableProgramPath()
{
    InstallFixture fixture;
    QVERIFY(fixture.build());
    const QStringList before = fixture.tree();
    // Without a program path the worker posts OwnPath and leaves the tree as it was.
    QCOMPARE(runWorker(QString(), true), int(UninstallThread::OwnPath));
    QCOMPARE(fixture.tree(), before);
}

void tst_UninstallThread::stopsBeforeNextStep()
{
    InstallFixture fixture;
    QVERIFY(fixture.build());
    const QStringList before = fixture.tree();

    UninstallThread::Record record;
    // startDelayMs keeps the Record's default here, unlike runWorker's 0; a stop requested right
    // after start must end the thread with no status posted and no file touched.
    record.programPath = fixture.programPath();
    UninstallThread worker(record);
    QSignalSpy posted(&worker, &UninstallThread::statusPosted);
    worker.start();
    worker.requestStop();
    KOV_WAIT_THREAD(worker);
    QCOMPARE(posted.size(), 0);
    QCOMPARE(fixture.tree(), before);
}

QTEST_GUILESS_MAIN(tst_UninstallThread)
#include "tst_UninstallThread.moc"
