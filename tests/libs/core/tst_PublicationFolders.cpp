#include "FileTestHelpers.h"

#include <core/engine/PublicationFolders.h>
#include <win/Registry.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileTest;

namespace {

// Sets the modification time of path and of everything in it seconds back.
void ageBy(const QString &path, qint64 seconds)
{
    const timespec back{time(nullptr) - seconds, 0};
    const timespec times[2] = {back, back};
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext())
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(entries.next()).constData(), times, 0), 0);
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

class tst_PublicationFolders : public QObject
{
    Q_OBJECT

private slots:
    void folderStaysNotedUntilItsFilesCameBack_data();
    void folderStaysNotedUntilItsFilesCameBack();
    void notesOfManyFoldersGoInOneWrite();
};

void tst_PublicationFolders::folderStaysNotedUntilItsFilesCameBack_data()
{
    QTest::addColumn<QString>("why");

    QTest::newRow("its drive not mounted") << QStringLiteral("away");
    QTest::newRow("its drive not mounted, its mount point an empty folder") << QStringLiteral("mount point");
    QTest::newRow("its drive mounted again as another device") << QStringLiteral("remounted");
    QTest::newRow("its task still running on another machine") << QStringLiteral("elsewhere");
}

void tst_PublicationFolders::folderStaysNotedUntilItsFilesCameBack()
{
    QFETCH(QString, why);

    // A task killed in an earlier run of the client left the user's x.txt kept in its working
    // folder.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("drive"));
    // The drive's folder: a link to where it is mounted, a folder on another device when it is
    // not.
    const QString mounted = root.filePath(QStringLiteral("mounted"));
    QTemporaryDir mountPoint(QStringLiteral("/dev/shm/kov-mount-point-XXXXXX"));
    const bool remounted = why == QLatin1String("remounted");
    if (why == QLatin1String("mount point") || remounted) {
        struct stat drive;
        struct stat other;
        if (!mountPoint.isValid() || ::stat(QFile::encodeName(mountPoint.path()).constData(), &other) != 0
            || ::stat(QFile::encodeName(root.path()).constData(), &drive) != 0 || drive.st_dev == other.st_dev)
            QSKIP("No folder on another device than the temporary folder.");
        QVERIFY(QDir().mkdir(mounted));
        // Mounted again, the drive is another device than when its task ran.
        QVERIFY(QFile::link(remounted ? mountPoint.path() : mounted, folder));
    }
    const QString working = folder + QStringLiteral("/.kovwork-0000abcd");
    const auto leaveWorking = [&] {
        QVERIFY(QDir().mkpath(working + QStringLiteral("/1.kept")));
        writeText(working + QStringLiteral("/1.kept/x.txt"), "the user's");
        if (why == QLatin1String("elsewhere")) {
            writeText(working + QStringLiteral("/journal"), "kovwork-journal 2 another-machine another-boot 1 1\n");
            QCOMPARE(::chmod(QFile::encodeName(working + QStringLiteral("/journal")).constData(), 0600), 0);
        }
        ageBy(working, 120);
    };
    leaveWorking();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(PublicationFolders::add(working));

    // The client starts while the folder cannot be reached, or its task may still run.
    const auto relink = [&folder](const QString &to) { return QFile::remove(folder) && QFile::link(to, folder); };
    if (why == QLatin1String("away"))
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(" (away)")));
    else if (why == QLatin1String("mount point"))
        QVERIFY(relink(mountPoint.path()));
    else if (remounted)
        QVERIFY(relink(mounted));
    const PublicationFolders::Recovery waited = PublicationFolders::takeBack();
    QCOMPARE(waited.returned, QList<PublicationFolders::Returned>());
    QCOMPARE(content(folder + QStringLiteral("/x.txt")), QByteArray("<missing>"));
    // Where its folder waits, the start tells where the file lies and until when: a day after
    // the last change.
    if (why == QLatin1String("elsewhere")) {
        QCOMPARE(waited.lying.size(), 1);
        QCOMPARE(waited.lying.first().path, working + QStringLiteral("/1.kept/x.txt"));
        QCOMPARE(waited.lying.first().had, folder + QStringLiteral("/x.txt"));
        const qint64 dayAfter = QDateTime::currentSecsSinceEpoch() - 120 + 24 * 3600;
        QVERIFY2(qAbs(waited.lying.first().from.toSecsSinceEpoch() - dayAfter) < 60,
                 qPrintable(waited.lying.first().from.toString()));
    } else {
        QCOMPARE(waited.lying.size(), 0);
    }

    // It starts again once the drive is there, or the task left nothing changed for a day.
    if (why == QLatin1String("away"))
        QVERIFY(QDir().rename(folder + QStringLiteral(" (away)"), folder));
    else if (why == QLatin1String("mount point"))
        QVERIFY(relink(mounted));
    else if (remounted)
        leaveWorking();
    else
        ageBy(working, 25 * 3600);
    const QString x = folder + QStringLiteral("/x.txt");
    const PublicationFolders::Recovery recovery = PublicationFolders::takeBack();
    QCOMPARE(recovery.returned, (QList<PublicationFolders::Returned>{{x, x}}));
    QCOMPARE(recovery.lying.size(), 0);
    QCOMPARE(content(x), QByteArray("the user's"));
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("x.txt")});
    // Forgotten once gone.
    QVERIFY(!content(Registry::filePath()).contains(QFile::encodeName(working)));
    // So too where its folder is there, on its device, without it.
    QVERIFY(PublicationFolders::add(working));
    QVERIFY(content(Registry::filePath()).contains(QFile::encodeName(working)));
    QCOMPARE(PublicationFolders::takeBack().returned, QList<PublicationFolders::Returned>());
    QVERIFY(!content(Registry::filePath()).contains(QFile::encodeName(working)));
}

// Notes of working folders that are gone, and of others that the start takes back, each in a
// folder of its own: all of them go in one write of the settings.
void tst_PublicationFolders::notesOfManyFoldersGoInOneWrite()
{
    constexpr int kFolders = 40;
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (int i = 0; i < kFolders; ++i) {
        const QString folder = root.filePath(QStringLiteral("folder %1").arg(i));
        const QString working = folder + QStringLiteral("/.kovwork-0000abcd");
        QVERIFY(QDir().mkpath(folder));
        // Every second one left the user's file kept, without a journal, two minutes ago.
        if (i % 2 == 0) {
            QVERIFY(QDir().mkpath(working + QStringLiteral("/1.kept")));
            writeText(working + QStringLiteral("/1.kept/x.txt"), "the user's");
            ageBy(working, 120);
        }
        QVERIFY(PublicationFolders::add(working));
    }
    // Each write of the settings replaces their file (QSaveFile), or writes it in place; a look
    // whether it may be written opens it for writing and closes it unchanged.
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watcher >= 0);
    QVERIFY(::inotify_add_watch(watcher, QFile::encodeName(QFileInfo(Registry::filePath()).path()).constData(),
                                IN_MOVED_TO | IN_MODIFY)
            >= 0);

    const PublicationFolders::Recovery recovery = PublicationFolders::takeBack();

    int writes = 0;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t got; (got = ::read(watcher, events, sizeof events)) > 0;) {
        for (const char *at = events; at < events + got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            writes += event->len > 0 && QByteArray(event->name) == "registry.ini";
            at += sizeof(inotify_event) + event->len;
        }
    }
    QCOMPARE(errno, EAGAIN);
    ::close(watcher);
    QCOMPARE(writes, 1);
    QCOMPARE(recovery.returned.size(), kFolders / 2);
    QCOMPARE(recovery.lying.size(), 0);
    QVERIFY2(!content(Registry::filePath()).contains("kovwork"), content(Registry::filePath()).constData());
}

QTEST_GUILESS_MAIN(tst_PublicationFolders)

#include "tst_PublicationFolders.moc"
