#include "FileTestHelpers.h"
#include "KillingNameCalls.h"
#include "RefusedNameCalls.h"
#include "TestBound.h"

#include <core/engine/WorkingFolder_p.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <optional>

#include <unistd.h>

using namespace FileTest;

namespace {

// The files of the user's that the publications of publishInto() meet, and one they do not.
const QStringList kUserFiles = {QStringLiteral("a.txt"), QStringLiteral("c.txt"), QStringLiteral("d.txt"),
                                QStringLiteral("u.txt")};

QByteArray userContent(const QString &name)
{
    return "the user's " + name.toUtf8();
}

QStringList workingFoldersIn(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral(".kovwork-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Publishes over the user's files in dir: a.txt replaced, b.txt where none was, c.txt under a
// free name ("c (2).txt") and d.txt replaced.
bool publishInto(WorkingFolder &work, const QDir &dir)
{
    const auto newFile = [&work](const QByteArray &text) {
        const QString part = work.newFile();
        QFile file(part);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() ? part : QString();
    };
    return work.publish(newFile("new a"), dir.filePath(QStringLiteral("a.txt")))
           && work.publish(newFile("new b"), dir.filePath(QStringLiteral("b.txt")))
           && work.publishFree(newFile("new c"), dir.filePath(QStringLiteral("c.txt")))
                  == dir.filePath(QStringLiteral("c (2).txt"))
           && work.publish(newFile("new d"), dir.filePath(QStringLiteral("d.txt")));
}

// The child steps: a task in the folder that is killed right after the name call its kill
// point names ("any:3", see KillingNameCalls) or, when it has made fewer, after its last publication;
// the clearing a next task begins with, killed the same way or after its end.
const char kKilledPublications[] = "--killed-publications";
const char kKilledClearing[] = "--killed-clearing";

int killedPublications(const QString &dir, const QString &killPoint, bool refuseLinks)
{
    if (!KillingNameCalls::install(killPoint, refuseLinks))
        return 2;
    WorkingFolder work(dir);
    if (!publishInto(work, QDir(dir)))
        return 3;
    ::kill(::getpid(), SIGKILL);
    return 4;
}

int killedClearing(const QString &dir, const QString &killPoint, bool refuseLinks)
{
    if (!KillingNameCalls::install(killPoint, refuseLinks))
        return 2;
    WorkingFolder::clearAbandoned(dir);
    ::kill(::getpid(), SIGKILL);
    return 4;
}

// Runs this program with the arguments and waits for it to be killed.
void runKilled(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(TestBound::waitForProcess(child, arguments.first()));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
}

} // namespace

class tst_WorkingFolder : public QObject
{
    Q_OBJECT

private slots:
    void killedPublicationsAreTakenBackByTheNextTask_data();
    void killedPublicationsAreTakenBackByTheNextTask();
    void undoLeavesNamesThatHoldAnotherRunsFile_data();
    void undoLeavesNamesThatHoldAnotherRunsFile();
    void replacedFileThatCannotReturnGoesBesideItsName_data();
    void replacedFileThatCannotReturnGoesBesideItsName();
    void replacedFileWithNowhereToGoWaitsForTheNextTask();
};

void tst_WorkingFolder::killedPublicationsAreTakenBackByTheNextTask_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("killed");
    QTest::addColumn<QString>("clearingKilled");

    // publishInto() makes 6 name calls either way: every point between two of them, and after
    // the last; the next task's clearing, itself killed after its first or second call.
    for (const bool refused : {false, true}) {
        for (int call = 1; call <= 7; ++call) {
            for (int clearing = 0; clearing <= 2; ++clearing) {
                QTest::addRow("%s, killed after call %d%s", refused ? "no links" : "hard links", call,
                              clearing == 0 ? "" : qPrintable(QStringLiteral(", its clearing killed after call %1").arg(clearing)))
                    << refused << QStringLiteral("any:%1").arg(call)
                    << (clearing == 0 ? QString() : QStringLiteral("any:%1").arg(clearing));
            }
        }
    }
}

void tst_WorkingFolder::killedPublicationsAreTakenBackByTheNextTask()
{
    QFETCH(bool, refused);
    QFETCH(QString, killed);
    QFETCH(QString, clearingKilled);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QMap<QString, QPair<qulonglong, qint64>> before;
    for (const QString &name : kUserFiles) {
        writeText(dir.filePath(name), userContent(name));
        before.insert(name, identity(dir.filePath(name)));
    }

    runKilled({QLatin1String(kKilledPublications), dir.path(), killed, refused ? QStringLiteral("1") : QStringLiteral("0")});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(workingFoldersIn(dir.path()).size(), 1);
    if (!clearingKilled.isEmpty()) {
        runKilled({QLatin1String(kKilledClearing), dir.path(), clearingKilled,
                   refused ? QStringLiteral("1") : QStringLiteral("0")});
        if (QTest::currentTestFailed())
            return;
    }
    std::optional<RefusedNameCalls> refusing;
    if (refused)
        refusing.emplace();
    QStringList movedAside;
    {
        WorkingFolder next(dir.path());
        movedAside = next.movedAside();
    }
    refusing.reset();

    // Every file of the user's is back, the very file; none of the killed task's stays.
    QCOMPARE(movedAside, QStringList());
    QCOMPARE(entriesOf(dir.path()), kUserFiles);
    for (const QString &name : kUserFiles) {
        QCOMPARE(content(dir.filePath(name)), userContent(name));
        QCOMPARE(identity(dir.filePath(name)), before.value(name));
    }
}

void tst_WorkingFolder::undoLeavesNamesThatHoldAnotherRunsFile_data()
{
    QTest::addColumn<bool>("userFile");
    QTest::addColumn<bool>("refused");
    // The run that publishes first is undone after the second published; else the second.
    QTest::addColumn<bool>("firstUndone");

    for (const bool refused : {false, true}) {
        const char *const links = refused ? ", no links" : "";
        QTest::addRow("over the user's file, the first undone%s", links) << true << refused << true;
        QTest::addRow("where none was, the first undone%s", links) << false << refused << true;
        QTest::addRow("over the user's file, the second undone%s", links) << true << refused << false;
    }
}

void tst_WorkingFolder::undoLeavesNamesThatHoldAnotherRunsFile()
{
    QFETCH(bool, userFile);
    QFETCH(bool, refused);
    QFETCH(bool, firstUndone);

    // Two runs write one name of one folder; one is stopped once the other has named its file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("x.txt"));
    if (userFile)
        writeText(name, "the user's");
    std::optional<RefusedNameCalls> refusing;
    if (refused)
        refusing.emplace();
    QStringList movedAside;
    {
        auto first = std::make_unique<WorkingFolder>(dir.path());
        auto second = std::make_unique<WorkingFolder>(dir.path());
        const QString firstPart = first->newFile();
        writeText(firstPart, "first");
        const QString secondPart = second->newFile();
        writeText(secondPart, "second");
        QVERIFY(first->publish(firstPart, name));
        QVERIFY(second->publish(secondPart, name));
        WorkingFolder &undone = firstUndone ? *first : *second;
        undone.undo();
        movedAside = undone.movedAside();
    }
    refusing.reset();

    if (!firstUndone) {
        // The second run's own file held the name: the file it replaced returns.
        QCOMPARE(movedAside, QStringList());
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("x.txt")});
        QCOMPARE(content(name), QByteArray("first"));
        return;
    }
    // The other run's file stays under the name; the user's, where there was one, beside it.
    QCOMPARE(content(name), QByteArray("second"));
    if (userFile) {
        QCOMPARE(movedAside, QStringList{QStringLiteral("已有文件“x.txt”，原来的文件已另存为“x (2).txt”。")});
        QCOMPARE(entriesOf(dir.path()), (QStringList{QStringLiteral("x (2).txt"), QStringLiteral("x.txt")}));
        QCOMPARE(content(dir.filePath(QStringLiteral("x (2).txt"))), QByteArray("the user's"));
    } else {
        QCOMPARE(movedAside, QStringList());
        QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("x.txt")});
    }
}

void tst_WorkingFolder::replacedFileThatCannotReturnGoesBesideItsName_data()
{
    QTest::addColumn<bool>("refused");
    // The kept file is a second name of the user's file, or (links refused) its only one.
    QTest::newRow("hard links") << false;
    QTest::newRow("no links") << true;
}

void tst_WorkingFolder::replacedFileThatCannotReturnGoesBesideItsName()
{
    QFETCH(bool, refused);

    // A publication replaced the user's file, then another program made a folder of its name:
    // undo() cannot put the file back, so it goes beside the folder, where the user sees it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mine = dir.filePath(QStringLiteral("a.txt"));
    writeText(mine, "the user's");
    writeText(dir.filePath(QStringLiteral("a (2).txt")), "another of the user's");
    std::optional<RefusedNameCalls> refusing;
    if (refused)
        refusing.emplace();
    QStringList movedAside;
    {
        WorkingFolder work(dir.path());
        const QString part = work.newFile();
        writeText(part, "new");
        QVERIFY(work.publish(part, mine));
        QCOMPARE(content(mine), QByteArray("new"));
        QVERIFY(QFile::remove(mine));
        QVERIFY(QDir().mkdir(mine));
        work.undo();
        movedAside = work.movedAside();
    }
    refusing.reset();

    QCOMPARE(movedAside, QStringList{QStringLiteral("已有文件“a.txt”，原来的文件已另存为“a (3).txt”。")});
    QCOMPARE(entriesOf(dir.path()),
             (QStringList{QStringLiteral("a (2).txt"), QStringLiteral("a (3).txt"), QStringLiteral("a.txt")}));
    QCOMPARE(content(dir.filePath(QStringLiteral("a (3).txt"))), QByteArray("the user's"));
    QCOMPARE(content(dir.filePath(QStringLiteral("a (2).txt"))), QByteArray("another of the user's"));
    QCOMPARE(entriesOf(mine), QStringList());
}

void tst_WorkingFolder::replacedFileWithNowhereToGoWaitsForTheNextTask()
{
    // Neither the name nor a free one beside it can be taken when the run is undone: the kept
    // file and its record stay in the working folder, and the next task brings the file out.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mine = dir.filePath(QStringLiteral("a.txt"));
    writeText(mine, "the user's");
    {
        WorkingFolder work(dir.path());
        const QString part = work.newFile();
        writeText(part, "new");
        QVERIFY(work.publish(part, mine));
        QVERIFY(QFile::remove(mine));
        QVERIFY(QDir().mkdir(mine));
        WorkingFolder::NameCalls failing;
        failing.renameNoReplace = [](const char *, const char *) {
            errno = EACCES;
            return -1;
        };
        WorkingFolder::setNameCalls(failing);
        work.undo();
        QCOMPARE(work.movedAside(), QStringList());
    }
    WorkingFolder::setNameCalls({});
    const QStringList working = workingFoldersIn(dir.path());
    QCOMPARE(working.size(), 1);
    const QStringList kept = entriesOf(QDir(dir.path()).filePath(working.first()));
    QCOMPARE(kept.size(), 2);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.kept$")).match(kept.first()).hasMatch(), qPrintable(kept.first()));
    QCOMPARE(kept.last(), QStringLiteral("journal"));

    QStringList movedAside;
    {
        WorkingFolder next(dir.path());
        movedAside = next.movedAside();
    }
    QCOMPARE(movedAside, QStringList{QStringLiteral("已有文件“a.txt”，原来的文件已另存为“a (2).txt”。")});
    QCOMPARE(entriesOf(dir.path()), (QStringList{QStringLiteral("a (2).txt"), QStringLiteral("a.txt")}));
    QCOMPARE(content(dir.filePath(QStringLiteral("a (2).txt"))), QByteArray("the user's"));
}

int main(int argc, char *argv[])
{
    if (argc == 5 && qstrcmp(argv[1], kKilledPublications) == 0)
        return killedPublications(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]), qstrcmp(argv[4], "1") == 0);
    if (argc == 5 && qstrcmp(argv[1], kKilledClearing) == 0)
        return killedClearing(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]), qstrcmp(argv[4], "1") == 0);
    QCoreApplication app(argc, argv);
    tst_WorkingFolder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WorkingFolder.moc"
