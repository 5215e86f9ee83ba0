#include "ChildRow.h"
#include "TestBound.h"

#include <database/LetGoThreads.h>
#include <mainwindow/DatabaseFiles.h>
#include <mainwindow/StagedRestore.h>

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <ftw.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Whether the thread of that id waits in the system call, as a thread held past the end waits
// in pause() and one at a taken mutex in futex().
bool waitingIn(pid_t thread, long call)
{
    QFile state(QStringLiteral("/proc/self/task/%1/syscall").arg(thread));
    return state.open(QIODevice::ReadOnly) && state.readAll().startsWith(QByteArray::number(qlonglong(call)) + ' ');
}

void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

// A copied installation under root, the client pointed at it, and the unpacked backups of two
// restores in root's "a" and "b" ("sys.db" holds "Sa" in "a").
QString installation(const QTemporaryDir &root)
{
    const QString program = root.path() + QStringLiteral("/bin");
    QDir().mkpath(program);
    QDir().mkpath(root.path() + QStringLiteral("/Data"));
    DatabaseFiles::setProgramFolder(program);
    for (const QString &set : {QStringLiteral("a"), QStringLiteral("b")}) {
        QDir().mkpath(root.path() + QLatin1Char('/') + set);
        for (const QString &name : DatabaseFiles::names())
            write(root.path() + QLatin1Char('/') + set + QLatin1Char('/') + name,
                  name.left(1).toUpper().toLatin1() + set.toLatin1());
    }
    return program;
}

// The content of each staged file, in the order of DatabaseFiles::names().
QList<QByteArray> stagedContents()
{
    QList<QByteArray> contents;
    for (const QString &name : DatabaseFiles::names()) {
        QFile file(DatabaseFiles::staged(name));
        contents.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>"));
    }
    return contents;
}

// What a stage leaves beside the staged files until they take their names: copies under the
// names of their set, its marker.
QStringList copies()
{
    QStringList left;
    for (const QString &folder : {DatabaseFiles::programFolder(), DatabaseFiles::programFolder() + QStringLiteral("/../Data")}) {
        for (const QString &entry : QDir(folder).entryList({QStringLiteral("*.kovbak-*"), QStringLiteral("restore.kovset*")}, QDir::Files))
            left.append(entry);
    }
    return left;
}

// A restore held in its commit until exit has destroyed what the process made after the hook,
// and the files its staged set must end as.
struct HeldStage
{
    QSemaphore gate;
    QSemaphore ranOn;
    std::string root;
    std::string staged[3]; // path and content, in the order of DatabaseFiles::names()
    std::string expected[3];
    // Set when exit destroyed an object the held restore holds locked (Qt warns of it).
    std::atomic_bool destroyedHeld{false};
};
HeldStage *g_heldStage = nullptr;

void noteDestroyedWhileHeld(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QLatin1String("destroying locked")))
        g_heldStage->destroyedHeld = true;
}

// Run by exit before it destroys what the held restore made: from then on, what Qt warns of.
void listenAsExitDestroys()
{
    qInstallMessageHandler(noteDestroyedWhileHeld);
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

// Lets the held restore run on once exit has destroyed what was made after the hook, waits for
// it and checks its staged set with the C library alone (Qt's own statics are gone).
void letTheHeldStageRunOn()
{
    g_heldStage->gate.release();
    g_heldStage->ranOn.acquire();
    bool whole = true;
    for (int i = 0; i < 3; ++i) {
        std::string content;
        if (std::FILE *file = std::fopen(g_heldStage->staged[i].c_str(), "rb")) {
            char buffer[16];
            content.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
            std::fclose(file);
        }
        if (content != g_heldStage->expected[i]) {
            std::fprintf(stderr, "FAIL: %s holds \"%s\", not \"%s\"\n", g_heldStage->staged[i].c_str(),
                         content.c_str(), g_heldStage->expected[i].c_str());
            whole = false;
        }
    }
    if (g_heldStage->destroyedHeld) {
        std::fprintf(stderr, "FAIL: exit destroyed a lock the restore held\n");
        whole = false;
    }
    nftw(g_heldStage->root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    if (!whole)
        std::_Exit(1);
}

} // namespace

class tst_StagedRestore : public QObject
{
    Q_OBJECT

private slots:
    // A restore let go whose copy is brought onto the disk (seconds for a user database of
    // 600 MB on a slow disk) as the application's end runs out: it goes no further than the look
    // at its stop that follows, and begins no further copy while exit destroys what it would use.
    void restoreHeldPastTheEndAfterACopyBeginsNoFurtherCopy()
    {
        QTemporaryDir root;
        installation(root);
        const QString unpacked = root.path() + QStringLiteral("/a");
        // The thread never ends: what it uses is never destroyed.
        auto *synced = new QSemaphore;
        auto *gate = new QSemaphore;
        auto *stagingId = new std::atomic<pid_t>{0};
        QThread *staging = QThread::create([=] {
            *stagingId = pid_t(gettid());
            int steps = 0;
            StagedRestore::stage(
                unpacked, [] { return LetGoThreads::stopAsked(); },
                [&steps, synced, gate] {
                    // The second step follows the sync of the first copy: it stands for a sync
                    // that outlasts the end.
                    if (++steps == 2) {
                        synced->release();
                        gate->acquire();
                    }
                });
            LetGoThreads::stayOutOfExit();
        });
        LetGoThreads::add(staging);
        staging->start();
        QVERIFY(synced->tryAcquire(1, TestBound::remainingMs()));
        const QStringList before = copies();
        QCOMPARE(before.size(), 1);

        QVERIFY(!LetGoThreads::end());
        gate->release();
        KOV_TRY_VERIFY(waitingIn(*stagingId, SYS_pause));
        QCOMPARE(copies(), before);
        QCOMPARE(stagedContents(), QList<QByteArray>({"<missing>", "<missing>", "<missing>"}));
    }

    // A restore let go that passed its last look (held in its commit by a slow disk) runs on
    // once exit has destroyed the statics made after the hook below, the client's program
    // folder among them: it commits and its copies take their names in the folder it was given
    // (in a sanitizer's build a use of what exit destroyed is reported). In a child: the exit is
    // the process's.
    void restoreCommittingAsTheProcessExitsStagesItsSetWhole()
    {
        KOV_RUN_ROW_IN_CHILD(400);
        g_heldStage = new HeldStage;
        QCOMPARE(std::atexit(letTheHeldStageRunOn), 0);
        // Made after the hook, as is what a first restore's steps make: exit destroys them first.
        auto *root = new QTemporaryDir;
        root->setAutoRemove(false);
        installation(*root);
        QVERIFY(StagedRestore::stage(root->path() + QStringLiteral("/a")));
        g_heldStage->root = QFile::encodeName(root->path()).toStdString();
        for (int i = 0; i < 3; ++i) {
            const QString name = DatabaseFiles::names().at(i);
            g_heldStage->staged[i] = QFile::encodeName(DatabaseFiles::staged(name)).toStdString();
            g_heldStage->expected[i] = name.left(1).toUpper().toStdString() + "b";
        }

        // Never destroyed: it runs on into exit.
        auto *committing = new QSemaphore;
        QThread *staging = QThread::create([root, committing] {
            int steps = 0;
            StagedRestore::stage(root->path() + QStringLiteral("/b"), {}, [&steps, committing] {
                // Three copies, the last look: the fifth step writes the marker.
                if (++steps == 5) {
                    committing->release();
                    g_heldStage->gate.acquire();
                }
            });
            g_heldStage->ranOn.release();
        });
        staging->start();
        QVERIFY(committing->tryAcquire(1, TestBound::remainingMs()));
        // After all the restore made: exit runs it first.
        QCOMPARE(std::atexit(listenAsExitDestroys), 0);
    }

    // A restore let go that passed its last look still commits while a new one commits (the
    // dialog closed, another opened): the commits take turns, so the staged files hold one set
    // whole, the later, even when the first is held between its renames.
    void twoRestoresCommittingAtOnceLeaveTheLaterWhole()
    {
        QTemporaryDir root;
        installation(root);
        // The earlier restore, held before its second copy takes its staged name.
        QSemaphore renaming;
        QSemaphore gate;
        std::atomic_bool earlierStaged{false};
        std::unique_ptr<QThread> earlier(QThread::create([&] {
            int steps = 0;
            earlierStaged = StagedRestore::stage(root.path() + QStringLiteral("/a"), {}, [&] {
                // Three copies, the last look, the marker written and renamed, the first copy
                // renamed: the eighth step renames the second.
                if (++steps == 8) {
                    renaming.release();
                    gate.acquire();
                }
            });
        }));
        earlier->start();
        QVERIFY(renaming.tryAcquire(1, TestBound::remainingMs()));
        QCOMPARE(stagedContents(), QList<QByteArray>({"Sa", "<missing>", "<missing>"}));

        std::atomic<pid_t> laterId{0};
        std::atomic_bool lookedLast{false};
        std::atomic_bool laterStaged{false};
        std::atomic_bool laterEnded{false};
        std::unique_ptr<QThread> later(QThread::create([&] {
            laterId = pid_t(gettid());
            int steps = 0;
            laterStaged = StagedRestore::stage(root.path() + QStringLiteral("/b"), {}, [&] {
                if (++steps == 4)
                    lookedLast = true;
            });
            laterEnded = true;
        }));
        later->start();
        // Past its last look, the later one waits for the earlier one's turn, or takes its own.
        KOV_TRY_VERIFY(laterEnded || (lookedLast && waitingIn(laterId, SYS_futex)));
        gate.release();
        QVERIFY(earlier->wait(TestBound::remainingMs()));
        QVERIFY(later->wait(TestBound::remainingMs()));
        QVERIFY(earlierStaged);
        QVERIFY(laterStaged);

        QCOMPARE(stagedContents(), QList<QByteArray>({"Sb", "Ub", "Mb"}));
        QCOMPARE(copies(), QStringList());
    }

    void eachCopyIsOnTheDiskBeforeItsSetIsCommitted_data()
    {
        QTest::addColumn<int>("failing"); // the sync that fails, in the order of the copies; 0: none
        QTest::newRow("every copy synced") << 0;
        QTest::newRow("the system database's copy cannot reach the disk") << 1;
        QTest::newRow("the user database's copy cannot reach the disk") << 2;
        QTest::newRow("the segment database's copy cannot reach the disk") << 3;
    }

    // A power loss after the commit finds every copy of the set whole: each copy is brought onto
    // the disk before the marker that commits its set is written, and one that cannot be (the disk
    // refuses its bytes) stages nothing, the earlier set standing whole.
    void eachCopyIsOnTheDiskBeforeItsSetIsCommitted()
    {
        QFETCH(int, failing);
        QTemporaryDir root;
        const QString program = installation(root);
        QVERIFY(StagedRestore::stage(root.path() + QStringLiteral("/a")));

        QStringList synced;
        // The copies synced when the marker, written, is about to take its name; the set it names.
        std::optional<QStringList> syncedAtCommit;
        QString committedId;
        const bool staged = StagedRestore::stage(
            root.path() + QStringLiteral("/b"), {},
            [&] {
                const QStringList markers = QDir(program).entryList({QStringLiteral("restore.kovset-*")}, QDir::Files);
                if (syncedAtCommit || markers.isEmpty())
                    return;
                syncedAtCommit = synced;
                QFile marker(program + QLatin1Char('/') + markers.first());
                if (marker.open(QIODevice::ReadOnly))
                    committedId = QString::fromLatin1(marker.readAll().trimmed());
            },
            [&](const QString &path) {
                synced.append(path);
                return synced.size() != failing;
            });

        if (failing) {
            QVERIFY(!staged);
            QCOMPARE(synced.size(), failing);
            QVERIFY(!syncedAtCommit);
            QCOMPARE(stagedContents(), QList<QByteArray>({"Sa", "Ua", "Ma"}));
            QCOMPARE(copies(), QStringList());
            return;
        }
        QVERIFY(staged);
        QVERIFY(syncedAtCommit);
        QStringList ofTheSet;
        for (const QString &name : DatabaseFiles::names())
            ofTheSet.append(StagedSet::copyOf(DatabaseFiles::staged(name), committedId));
        QCOMPARE(*syncedAtCommit, ofTheSet);
        QCOMPARE(stagedContents(), QList<QByteArray>({"Sb", "Ub", "Mb"}));
    }
};

QTEST_GUILESS_MAIN(tst_StagedRestore)

#include "tst_StagedRestore.moc"
