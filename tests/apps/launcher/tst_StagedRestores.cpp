#include <launcher/StagedRestores.h>
#include <mainwindow/DatabaseFiles.h>
#include <mainwindow/StagedRestore.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// File name (relative to the program folder) -> content.
using Files = QMap<QString, QByteArray>;

void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Every file under the installation, by its path relative to the program folder.
Files filesOf(const QString &program)
{
    Files files;
    for (const QString &folder : {program, program + QStringLiteral("/../Data")}) {
        const QString prefix = folder == program ? QString() : QStringLiteral("../Data/");
        for (const QString &name : QDir(folder).entryList(QDir::Files)) {
            QFile file(folder + QLatin1Char('/') + name);
            file.open(QIODevice::ReadOnly);
            files.insert(prefix + name, file.readAll());
        }
    }
    return files;
}

const QDateTime Now(QDate(2024, 3, 5), QTime(9, 8, 7));

// Stands in for the database check: a file passes unless its content starts with "bad".
bool passes(const QString &path, const QString &)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && !file.readAll().startsWith("bad");
}

// Stands in for opening a database as the connection does: a journal beside it is played back
// (its content becomes the file's) and goes, as SQLite rolls back a hot journal; a log and its
// index stay.
void settles(const QString &path)
{
    const QString journal = path + QStringLiteral("-journal");
    if (QFile::exists(journal) && QFile::remove(path))
        QFile::rename(journal, path);
}

// The default rename's answer, as a seam that fails some renames gives it for the others.
int renamed(const QString &from, const QString &to)
{
    return StagedRestores::defaultRename()(from, to);
}

// What a start tells of an installation that held before and holds after under program: the
// set refused where files lie at their refused names (their paths, in the order of the set's
// databases), applied where a set was staged, else nothing staged.
StagedRestores::Outcome told(const Files &before, const Files &after, const QString &program)
{
    StagedRestores::Outcome outcome;
    for (const QString &base : {QStringLiteral("sys"), QStringLiteral("mseg"), QStringLiteral("../Data/user")}) {
        const QString refused = base + QStringLiteral(".kovbak.20240305090807");
        if (after.contains(refused))
            outcome.refusedAs.append(QDir::cleanPath(program + QLatin1Char('/') + refused));
    }
    bool staged = false;
    for (const QString &name : before.keys())
        staged = staged || name.endsWith(QLatin1String(".kovbak"));
    outcome.kind = !outcome.refusedAs.isEmpty() ? StagedRestores::Outcome::Refused
                   : staged                     ? StagedRestores::Outcome::Applied
                                                : StagedRestores::Outcome::NothingStaged;
    return outcome;
}

// A copied installation under root: the program folder "bin" and the data folder beside it.
QString installation(const QTemporaryDir &root, const Files &files)
{
    const QString program = root.path() + QStringLiteral("/bin");
    QDir().mkpath(program + QStringLiteral("/../Data"));
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        write(program + QLatin1Char('/') + it.key(), it.value());
    return program;
}

// The set ids of two stages.
const QString IdA = QStringLiteral("0123456789abcdef");
const QString IdB = QStringLiteral("fedcba9876543210");

// What the test says to the child at the step it picks.
enum class Word { Kill, Stop };

// Runs the client's stage of unpacked into the installation at program in a child process (a
// fork of the test's), which tells each step before taking it and waits for a word: "go" at each
// step before at; at it, a kill (SIGKILL) or a stop. Returns the steps told; staged says
// whether the child ended with the set staged (false when killed).
int stageInChild(const QString &program, const QString &unpacked, int at, Word word, bool *staged)
{
    *staged = false;
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        DatabaseFiles::setProgramFolder(program);
        bool stopped = false;
        const bool done = StagedRestore::stage(
            unpacked, [&stopped] { return stopped; },
            [&] {
                char heard = 0;
                if (::write(fromChild[1], "s", 1) != 1 || ::read(toChild[0], &heard, 1) != 1)
                    ::_exit(2);
                stopped = stopped || heard == 'x';
            });
        ::_exit(done ? 0 : 1);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    int steps = 0;
    char told = 0;
    while (child > 0 && ::read(fromChild[0], &told, 1) == 1) {
        if (++steps == at && word == Word::Kill) {
            ::kill(child, SIGKILL);
            break;
        }
        if (::write(toChild[1], steps == at ? "x" : "g", 1) != 1)
            break;
    }
    ::close(toChild[1]);
    ::close(fromChild[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child)
        *staged = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return steps;
}

// The start after one cut short on killedInstallation(): the staged files sys, "M2" and user are
// in place with nothing of the old files beside them, and each old file lies aside once, as it
// was settled. A set one of whose files (refused) fails the check lies whole beside the old files,
// which are all live again.
void startedAgainEndsTheApply(const QString &program, const QString &refused, const QByteArray &sys,
                              const QByteArray &user)
{
    StagedRestores::apply(program, Now.addSecs(60), passes, settles);
    if (!refused.isEmpty()) {
        // Under the stamp of the start that began.
        QCOMPARE(filesOf(program),
                 Files({{"sys.db", "S"}, {"sys.kovbak.20240305090807", sys}, {"mseg.db", "M"},
                        {"mseg.kovbak.20240305090807", "M2"}, {"../Data/user.db", "U rolled back"},
                        {"../Data/user.kovbak.20240305090807", user}}));
        return;
    }
    Files files = filesOf(program);
    QCOMPARE(files.take("sys.db"), QByteArray("S2"));
    QCOMPARE(files.take("mseg.db"), QByteArray("M2"));
    QCOMPARE(files.take("../Data/user.db"), QByteArray("U2"));
    // Left: the three old files, each under its base name and one of the two stamps.
    const QRegularExpression aside(QStringLiteral("^(sys|mseg|\\.\\./Data/user)\\.2024030509(08|09)07$"));
    QStringList old;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        QVERIFY2(aside.match(it.key()).hasMatch(), qPrintable(it.key()));
        old.append(QString::fromLatin1(it.value()));
    }
    old.sort();
    QCOMPARE(old, QStringList({"M", "S", "U rolled back"}));
}

// An installation with the set sys, "M2", user staged beside old files with what SQLite leaves
// beside them (a log and its index, a journal to roll back).
QString killedInstallation(const QTemporaryDir &root, const QByteArray &sys, const QByteArray &user)
{
    return installation(root, {{"sys.db", "S"}, {"sys.kovbak", sys}, {"mseg.db", "M"}, {"mseg.db-wal", "W"},
                               {"mseg.db-shm", "I"}, {"mseg.kovbak", "M2"}, {"../Data/user.db", "U"},
                               {"../Data/user.db-journal", "U rolled back"}, {"../Data/user.kovbak", user}});
}

} // namespace

class tst_StagedRestores : public QObject
{
    Q_OBJECT

private slots:
    void putsStagedFilesInPlace_data();
    void putsStagedFilesInPlace();
    void aPipeAtTheJournalsOrTheMarkersNameHoldsNoStart_data();
    void aPipeAtTheJournalsOrTheMarkersNameHoldsNoStart();
    void failedReplacementBringsTheOldFileBack();
    void failedReplacementLeavesTheWholeSetStaged_data();
    void failedReplacementLeavesTheWholeSetStaged();
    void stagedFileThatCannotReachTheDiskLeavesTheSetStaged();
    void anApplyThatCanGoNeitherForwardNorBackIsUnfinishedUntilAStartEndsIt_data();
    void anApplyThatCanGoNeitherForwardNorBackIsUnfinishedUntilAStartEndsIt();
    void startThatCannotTakeAStepBeforeItsRenamesAppliesNothing_data();
    void startThatCannotTakeAStepBeforeItsRenamesAppliesNothing();
    void killedAtAnyStepThenStartedAgain_data();
    void killedAtAnyStepThenStartedAgain();
    void killedAfterItsJournalTurnedBackTheNextStartGoesOnBack();
    void killedBetweenARenamesSecondNameAndItsFirstsRemovalThenStartedAgain_data();
    void killedBetweenARenamesSecondNameAndItsFirstsRemovalThenStartedAgain();
    void killedInARenameTakingItsFilesBackThenAStartThatCannotApplyLeavesTheSetWhole_data();
    void killedInARenameTakingItsFilesBackThenAStartThatCannotApplyLeavesTheSetWhole();
    void restoreStoppedOrKilledAtAnyStepLeavesOneSetForTheNextStart_data();
    void restoreStoppedOrKilledAtAnyStepLeavesOneSetForTheNextStart();
};

void tst_StagedRestores::putsStagedFilesInPlace_data()
{
    QTest::addColumn<Files>("before");
    QTest::addColumn<Files>("after");

    const Files live = {{"sys.db", "S"}, {"mseg.db", "M"}, {"../Data/user.db", "U"}};
    Files segment = live;
    segment.insert("mseg.kovbak", "M2");
    QTest::newRow("segment only")
        << segment << Files{{"sys.db", "S"}, {"mseg.db", "M2"}, {"mseg.20240305090807", "M"}, {"../Data/user.db", "U"}};

    QTest::newRow("user without a live file")
        << Files{{"sys.db", "S"}, {"mseg.db", "M"}, {"../Data/user.kovbak", "U2"}}
        << Files{{"sys.db", "S"}, {"mseg.db", "M"}, {"../Data/user.db", "U2"}};

    Files all = live;
    all.insert("sys.kovbak", "S2");
    all.insert("mseg.kovbak", "M2");
    all.insert("../Data/user.kovbak", "U2");
    const Files allApplied = {{"sys.db", "S2"}, {"sys.20240305090807", "S"}, {"mseg.db", "M2"},
                              {"mseg.20240305090807", "M"}, {"../Data/user.db", "U2"},
                              {"../Data/user.20240305090807", "U"}};
    QTest::newRow("all three") << all << allApplied;
    QTest::newRow("nothing staged") << live << live;

    // One file of a staged set fails the check: the whole set goes back beside the earlier
    // files, which stay live.
    Files badUser = all;
    badUser.insert("../Data/user.kovbak", "bad U2");
    QTest::newRow("user fails the check")
        << badUser << Files{{"sys.db", "S"}, {"sys.kovbak.20240305090807", "S2"}, {"mseg.db", "M"},
                            {"mseg.kovbak.20240305090807", "M2"}, {"../Data/user.db", "U"},
                            {"../Data/user.kovbak.20240305090807", "bad U2"}};
    QTest::newRow("only staged file fails the check")
        << Files{{"sys.db", "S"}, {"sys.kovbak", "bad"}, {"mseg.db", "M"}, {"../Data/user.db", "U"}}
        << Files{{"sys.db", "S"}, {"sys.kovbak.20240305090807", "bad"}, {"mseg.db", "M"},
                 {"../Data/user.db", "U"}};

    // A set is taken through its marker ("restore.kovset", naming its id): a committed set whose
    // copies were not all at their staged names yet is put there first, and copies of a set
    // never committed go, never mixed into another set.
    const Files newSetApplied = {{"sys.db", "S2"}, {"sys.20240305090807", "S"}, {"mseg.db", "M2"},
                                 {"mseg.20240305090807", "M"}, {"../Data/user.db", "U2"},
                                 {"../Data/user.20240305090807", "U"}};
    const Files earlierSetApplied = {{"sys.db", "S1"}, {"sys.20240305090807", "S"}, {"mseg.db", "M1"},
                                     {"mseg.20240305090807", "M"}, {"../Data/user.db", "U1"},
                                     {"../Data/user.20240305090807", "U"}};
    Files earlier = live;
    earlier.insert("sys.kovbak", "S1");
    earlier.insert("mseg.kovbak", "M1");
    earlier.insert("../Data/user.kovbak", "U1");
    Files halfRenamed = earlier;
    halfRenamed.insert("restore.kovset", IdA.toLatin1() + "\n");
    halfRenamed.insert("sys.kovbak", "S2");
    halfRenamed.insert("mseg.kovbak-" + IdA, "M2");
    halfRenamed.insert("../Data/user.kovbak-" + IdA, "U2");
    QTest::newRow("committed set, two copies not at their staged names") << halfRenamed << newSetApplied;
    Files uncommitted = earlier;
    uncommitted.insert("sys.kovbak-" + IdB, "S3");
    uncommitted.insert("mseg.kovbak-" + IdB, "M3");
    uncommitted.insert("../Data/user.kovbak-" + IdB, "U3");
    uncommitted.insert("restore.kovset-" + IdB, IdB.toLatin1() + "\n");
    QTest::newRow("copies of a set never committed beside an earlier set")
        << uncommitted << earlierSetApplied;
    Files committedBesideLater = uncommitted;
    committedBesideLater.insert("restore.kovset", IdA.toLatin1() + "\n");
    committedBesideLater.insert("sys.kovbak-" + IdA, "S2");
    committedBesideLater.insert("mseg.kovbak-" + IdA, "M2");
    committedBesideLater.insert("../Data/user.kovbak-" + IdA, "U2");
    QTest::newRow("committed set beside a later set's copies never committed")
        << committedBesideLater << newSetApplied;
    Files noSetNamed = earlier;
    noSetNamed.insert("restore.kovset", "0123");
    noSetNamed.insert("sys.kovbak-" + IdA, "S2");
    QTest::newRow("marker naming no set") << noSetNamed << earlierSetApplied;
    Files cutMarker = earlier;
    cutMarker.insert("restore.kovset", IdA.toLatin1());
    cutMarker.insert("sys.kovbak-" + IdA, "S2");
    cutMarker.insert("mseg.kovbak-" + IdA, "M2");
    cutMarker.insert("../Data/user.kovbak-" + IdA, "U2");
    QTest::newRow("marker cut short") << cutMarker << earlierSetApplied;
    // The journal of an apply cut short ("restore.kovapply"): one damaged, or naming a database
    // it does not know, is no apply's; the set is applied as it lies, under this start's stamp.
    Files unknownInJournal = all;
    unknownInJournal.insert("restore.kovapply", "20240305090000\nforward\nsys kov\n");
    QTest::newRow("journal naming a database it does not know") << unknownInJournal << allApplied;
    Files damagedJournal = live;
    damagedJournal.insert("restore.kovapply", "20240305090000\nforw");
    QTest::newRow("damaged journal, nothing staged") << damagedJournal << live;
    Files olderParts = live;
    olderParts.insert("sys.kovbak.part", "S2");
    olderParts.insert("../Data/user.kovbak.part", "U2");
    QTest::newRow("copies an older build's stage left") << olderParts << live;

    // What SQLite left beside a replaced file: the file set aside keeps what its journal
    // undoes, and nothing of it stays beside the file put in its place.
    Files journal = live;
    journal.insert("../Data/user.db-journal", "U rolled back");
    journal.insert("../Data/user.kovbak", "U2");
    QTest::newRow("journal beside the replaced user file")
        << journal << Files{{"sys.db", "S"}, {"mseg.db", "M"}, {"../Data/user.db", "U2"},
                            {"../Data/user.20240305090807", "U rolled back"}};
    Files log = segment;
    log.insert("mseg.db-wal", "W");
    log.insert("mseg.db-shm", "I");
    QTest::newRow("log and index beside the replaced segment file")
        << log << Files{{"sys.db", "S"}, {"mseg.db", "M2"}, {"mseg.20240305090807", "M"},
                        {"../Data/user.db", "U"}};
    QTest::newRow("journal beside no live file")
        << Files{{"sys.db-journal", "J"}, {"sys.kovbak", "S2"}, {"mseg.db", "M"}, {"../Data/user.db", "U"}}
        << Files{{"sys.db", "S2"}, {"mseg.db", "M"}, {"../Data/user.db", "U"}};
    // Nothing replaces the file: the connection rolls its journal back itself.
    Files unreplaced = live;
    unreplaced.insert("../Data/user.db-journal", "J");
    QTest::newRow("journal of a file nothing replaces") << unreplaced << unreplaced;
    Files badWithJournal = badUser;
    badWithJournal.insert("../Data/user.db-journal", "U rolled back");
    QTest::newRow("user fails the check, its old file had a journal")
        << badWithJournal << Files{{"sys.db", "S"}, {"sys.kovbak.20240305090807", "S2"}, {"mseg.db", "M"},
                                   {"mseg.kovbak.20240305090807", "M2"}, {"../Data/user.db", "U rolled back"},
                                   {"../Data/user.kovbak.20240305090807", "bad U2"}};
}

void tst_StagedRestores::putsStagedFilesInPlace()
{
    QFETCH(Files, before);
    QFETCH(Files, after);
    QTemporaryDir root;
    const QString program = installation(root, before);

    const StagedRestores::Outcome outcome = StagedRestores::apply(program, Now, passes, settles);
    QCOMPARE(filesOf(program), after);
    const StagedRestores::Outcome expected = told(before, after, program);
    QCOMPARE(outcome.kind, expected.kind);
    QCOMPARE(outcome.refusedAs, expected.refusedAs);
    QCOMPARE(outcome.error, 0);
}

void tst_StagedRestores::aPipeAtTheJournalsOrTheMarkersNameHoldsNoStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("journal") << "restore.kovapply";
    QTest::newRow("set marker") << "restore.kovset";
}

// A named pipe where the apply's journal or a stage's marker belongs, which no program writes:
// the start reads neither (an open of it would wait for a writer for ever), applies the set
// staged and leaves no pipe.
void tst_StagedRestores::aPipeAtTheJournalsOrTheMarkersNameHoldsNoStart()
{
    QFETCH(QString, name);
    QTemporaryDir root;
    const QString program = installation(root, {{"sys.db", "S"}, {"sys.kovbak", "S2"}, {"mseg.db", "M"},
                                                {"../Data/user.db", "U"}, {"../Data/user.kovbak", "U2"}});
    const QString pipe = program + QLatin1Char('/') + name;
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    QCOMPARE(StagedRestores::apply(program, Now, passes, settles).kind, StagedRestores::Outcome::Applied);
    QCOMPARE(filesOf(program), Files({{"sys.db", "S2"}, {"sys.20240305090807", "S"}, {"mseg.db", "M"},
                                      {"../Data/user.db", "U2"}, {"../Data/user.20240305090807", "U"}}));
    QVERIFY(!QFileInfo::exists(pipe));
}

void tst_StagedRestores::failedReplacementBringsTheOldFileBack()
{
    QTemporaryDir root;
    const QString program = root.path() + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(program + QStringLiteral("/../Data")));
    write(program + QStringLiteral("/sys.db"), "S");
    write(program + QStringLiteral("/sys.kovbak"), "S2");

    int renames = 0;
    const auto failingSecond = [&renames](const QString &from, const QString &to) {
        return ++renames == 2 ? EROFS : renamed(from, to);
    };
    const StagedRestores::Outcome outcome = StagedRestores::apply(program, Now, passes, settles, failingSecond);
    QCOMPARE(renames, 3);
    QCOMPARE(outcome.kind, StagedRestores::Outcome::Waiting);
    QCOMPARE(outcome.error, EROFS);
    QCOMPARE(outcome.path, program + QStringLiteral("/sys.kovbak"));
    const Files files = filesOf(program);
    QCOMPARE(files.value("sys.db"), QByteArray("S"));
    QCOMPARE(files.value("sys.kovbak"), QByteArray("S2"));
    QVERIFY(!files.contains("sys.20240305090807"));
}

void tst_StagedRestores::failedReplacementLeavesTheWholeSetStaged_data()
{
    QTest::addColumn<int>("failing");
    // Each file of the set moves its live file aside, then takes its name: six renames.
    for (int failing = 1; failing <= 6; ++failing)
        QTest::addRow("rename %d fails", failing) << failing;
}

// A rename of the apply fails (a file that cannot take its place, the disk full): the files
// already put in place go back to their staged names and the old files return, so the client
// starts with the databases it had, told which file the system refused and why, and a later
// start applies the whole set.
void tst_StagedRestores::failedReplacementLeavesTheWholeSetStaged()
{
    QFETCH(int, failing);
    QTemporaryDir root;
    const Files before = {{"sys.db", "S"}, {"sys.kovbak", "S2"}, {"mseg.db", "M"}, {"mseg.kovbak", "M2"},
                          {"../Data/user.db", "U"}, {"../Data/user.kovbak", "U2"}};
    const QString program = installation(root, before);

    int renames = 0;
    const auto failingOne = [&renames, failing](const QString &from, const QString &to) {
        return ++renames == failing ? ENOSPC : renamed(from, to);
    };
    const StagedRestores::Outcome waiting = StagedRestores::apply(program, Now, passes, settles, failingOne);
    QCOMPARE(filesOf(program), before);
    QCOMPARE(waiting.kind, StagedRestores::Outcome::Waiting);
    QCOMPARE(waiting.error, ENOSPC);
    // The live file moved aside, or the staged file that takes its name.
    const QString bases[] = {QStringLiteral("/sys"), QStringLiteral("/mseg"), QStringLiteral("/../Data/user")};
    QCOMPARE(waiting.path, program + bases[(failing - 1) / 2] + (failing % 2 ? QStringLiteral(".db") : QStringLiteral(".kovbak")));

    QCOMPARE(StagedRestores::apply(program, Now.addSecs(60), passes, settles).kind, StagedRestores::Outcome::Applied);
    QCOMPARE(filesOf(program),
             Files({{"sys.db", "S2"}, {"sys.20240305090907", "S"}, {"mseg.db", "M2"},
                    {"mseg.20240305090907", "M"}, {"../Data/user.db", "U2"},
                    {"../Data/user.20240305090907", "U"}}));
}

void tst_StagedRestores::anApplyThatCanGoNeitherForwardNorBackIsUnfinishedUntilAStartEndsIt_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("failing");
    // Putting in place: six renames, each file's live file aside then its staged file in place.
    for (int failing = 2; failing <= 6; ++failing)
        QTest::addRow("forward, renames from %d fail", failing) << true << failing;
    // Turning back after the check: six more, each file put in place to its refused name and
    // its live file back.
    for (int failing = 7; failing <= 12; ++failing)
        QTest::addRow("back, renames from %d fail", failing) << false << failing;
}

// Every rename from one on fails (a folder made read-only, or taken away, in the middle of the
// apply): the files can go neither forward nor back, some of the set's and some of before. The
// apply says so, with the system's error, and keeps its journal: a later start that can rename
// ends it as this one would have (applied, or refused), never into a mix.
void tst_StagedRestores::anApplyThatCanGoNeitherForwardNorBackIsUnfinishedUntilAStartEndsIt()
{
    QFETCH(bool, checked);
    QFETCH(int, failing);
    QTemporaryDir root;
    const Files before = {{"sys.db", "S"}, {"sys.kovbak", "S2"}, {"mseg.db", "M"}, {"mseg.kovbak", "M2"},
                          {"../Data/user.db", "U"}, {"../Data/user.kovbak", "U2"}};
    const QString program = installation(root, before);

    int renames = 0;
    const auto failingFrom = [&renames, failing](const QString &from, const QString &to) {
        return ++renames >= failing ? EROFS : renamed(from, to);
    };
    const auto check = [checked](const QString &path, const QString &name) { return checked && passes(path, name); };
    const StagedRestores::Outcome unfinished = StagedRestores::apply(program, Now, check, settles, failingFrom);
    QCOMPARE(unfinished.kind, StagedRestores::Outcome::Unfinished);
    QCOMPARE(unfinished.error, EROFS);
    QVERIFY(!unfinished.path.isEmpty());
    QVERIFY(QFile::exists(program + QStringLiteral("/restore.kovapply")));
    QVERIFY(filesOf(program) != before);

    const StagedRestores::Outcome ended = StagedRestores::apply(program, Now.addSecs(60), check, settles);
    QVERIFY(!QFile::exists(program + QStringLiteral("/restore.kovapply")));
    if (checked) {
        QCOMPARE(ended.kind, StagedRestores::Outcome::Applied);
        QCOMPARE(filesOf(program),
                 Files({{"sys.db", "S2"}, {"sys.20240305090807", "S"}, {"mseg.db", "M2"},
                        {"mseg.20240305090807", "M"}, {"../Data/user.db", "U2"},
                        {"../Data/user.20240305090807", "U"}}));
    } else {
        QCOMPARE(ended.kind, StagedRestores::Outcome::Refused);
        QCOMPARE(filesOf(program),
                 Files({{"sys.db", "S"}, {"sys.kovbak.20240305090807", "S2"}, {"mseg.db", "M"},
                        {"mseg.kovbak.20240305090807", "M2"}, {"../Data/user.db", "U"},
                        {"../Data/user.kovbak.20240305090807", "U2"}}));
    }
}

// An older build staged its files without syncing them: each is brought onto the disk before
// the first rename, and one that cannot be (a disk that refuses its bytes) leaves the whole set
// staged for a later start.
void tst_StagedRestores::stagedFileThatCannotReachTheDiskLeavesTheSetStaged()
{
    QTemporaryDir root;
    const Files before = {{"sys.db", "S"}, {"sys.kovbak", "S2"}, {"mseg.db", "M"}, {"mseg.kovbak", "M2"},
                          {"../Data/user.db", "U"}, {"../Data/user.kovbak", "U2"}};
    const QString program = installation(root, before);

    QStringList synced;
    const auto userFails = [&synced](const QString &path) {
        synced.append(QFileInfo(path).fileName());
        return path.endsWith(QStringLiteral("/user.kovbak")) ? EIO : 0;
    };
    const StagedRestores::Outcome waiting =
        StagedRestores::apply(program, Now, passes, settles, StagedRestores::defaultRename(), userFails);
    QCOMPARE(synced, QStringList({"sys.kovbak", "mseg.kovbak", "user.kovbak"}));
    QCOMPARE(filesOf(program), before);
    QCOMPARE(waiting.kind, StagedRestores::Outcome::Waiting);
    QCOMPARE(waiting.error, EIO);
    QCOMPARE(waiting.path, program + QStringLiteral("/../Data/user.kovbak"));

    synced.clear();
    const auto syncs = [&synced](const QString &path) {
        synced.append(QFileInfo(path).fileName());
        return 0;
    };
    const StagedRestores::Outcome applied =
        StagedRestores::apply(program, Now.addSecs(60), passes, settles, StagedRestores::defaultRename(), syncs);
    QCOMPARE(applied.kind, StagedRestores::Outcome::Applied);
    QCOMPARE(synced, QStringList({"sys.kovbak", "mseg.kovbak", "user.kovbak"}));
    QCOMPARE(filesOf(program),
             Files({{"sys.db", "S2"}, {"sys.20240305090907", "S"}, {"mseg.db", "M2"},
                    {"mseg.20240305090907", "M"}, {"../Data/user.db", "U2"},
                    {"../Data/user.20240305090907", "U"}}));
}

void tst_StagedRestores::startThatCannotTakeAStepBeforeItsRenamesAppliesNothing_data()
{
    QTest::addColumn<Files>("before");
    QTest::addColumn<QString>("blocked"); // a folder in the way of a file the start writes
    QTest::addColumn<Files>("after");
    QTest::addColumn<QByteArray>("unblocked"); // what a file there holds once the way is free
    QTest::addColumn<int>("error"); // the system's error at the step that failed

    Files earlier = {{"sys.db", "S"}, {"sys.kovbak", "S1"}, {"mseg.db", "M"}, {"mseg.kovbak", "M1"},
                     {"../Data/user.db", "U"}, {"../Data/user.kovbak", "U1"}};
    Files committed = earlier;
    committed.insert("restore.kovset", IdA.toLatin1() + "\n");
    committed.insert("sys.kovbak-" + IdA, "S2");
    committed.insert("mseg.kovbak-" + IdA, "M2");
    Files halfRenamed = earlier;
    halfRenamed.insert("restore.kovset", IdA.toLatin1() + "\n");
    halfRenamed.insert("sys.kovbak", "S2");
    halfRenamed.insert("mseg.kovbak", "M2");
    // Applied then, the staged names would hold two sets.
    QTest::newRow("a copy of a committed set cannot take its staged name")
        << committed << "../Data/user.kovbak-" + IdA << halfRenamed << QByteArray("U2") << ENOTDIR;
    const Files staged = {{"sys.db", "S"}, {"sys.kovbak", "S2"}, {"mseg.db", "M"}, {"mseg.kovbak", "M2"},
                          {"../Data/user.db", "U"}, {"../Data/user.kovbak", "U2"}};
    // Applied then, a kill would leave nothing to tell the next start how far it went.
    QTest::newRow("the journal cannot be written") << staged << "restore.kovapply.new" << staged << QByteArray() << EISDIR;
}

// A start that cannot take a step its apply needs before the first rename (a copy of a committed
// set that cannot take its staged name, a journal that cannot be written) applies nothing and
// leaves the set for the next start, which applies it whole once it can.
void tst_StagedRestores::startThatCannotTakeAStepBeforeItsRenamesAppliesNothing()
{
    QFETCH(Files, before);
    QFETCH(QString, blocked);
    QFETCH(Files, after);
    QFETCH(QByteArray, unblocked);
    QFETCH(int, error);
    QTemporaryDir root;
    const QString program = installation(root, before);
    const QString inTheWay = program + QLatin1Char('/') + blocked;
    QVERIFY(QDir().mkpath(inTheWay + QStringLiteral("/held")));

    const StagedRestores::Outcome waiting = StagedRestores::apply(program, Now, passes, settles);
    QCOMPARE(filesOf(program), after);
    QCOMPARE(waiting.kind, StagedRestores::Outcome::Waiting);
    QCOMPARE(waiting.error, error);
    QCOMPARE(waiting.path, inTheWay);

    QVERIFY(QDir(inTheWay).removeRecursively());
    if (!unblocked.isEmpty())
        write(inTheWay, unblocked);
    QCOMPARE(StagedRestores::apply(program, Now.addSecs(60), passes, settles).kind, StagedRestores::Outcome::Applied);
    QCOMPARE(filesOf(program),
             Files({{"sys.db", "S2"}, {"sys.20240305090907", "S"}, {"mseg.db", "M2"},
                    {"mseg.20240305090907", "M"}, {"../Data/user.db", "U2"},
                    {"../Data/user.20240305090907", "U"}}));
}

void tst_StagedRestores::killedAtAnyStepThenStartedAgain_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("refused"); // the staged file that fails the check, if any
    // Three settles, six renames and three checks make a whole start; six renames more take a
    // set back that fails the check (at its first file, or at its last).
    for (int steps = 1; steps <= 12; ++steps)
        QTest::addRow("killed after %d steps", steps) << steps << QString();
    for (int steps = 1; steps <= 16; ++steps)
        QTest::addRow("sys fails the check, killed after %d steps", steps) << steps << "sys";
    for (int steps = 1; steps <= 18; ++steps)
        QTest::addRow("user fails the check, killed after %d steps", steps) << steps << "user";
    // The journal cannot take its turn back (the disk filled as the files were checked): the
    // files already taken back tell the next start.
    for (int steps = 10; steps <= 16; ++steps)
        QTest::addRow("sys fails the check, its journal not turned back, killed after %d steps", steps)
            << steps << "sys unturned";
}

// A start killed after any settle, rename or check of its restore, and the next start: the
// staged files are in place with nothing of the old files beside them, and each old file lies
// aside once, as it was settled. A set one of whose files fails the check lies whole beside
// the old files, which are all live again.
void tst_StagedRestores::killedAtAnyStepThenStartedAgain()
{
    QFETCH(int, steps);
    QFETCH(QString, refused);
    const bool unturned = refused.endsWith(QLatin1String(" unturned"));
    refused.remove(QStringLiteral(" unturned"));
    const int whole = refused.isEmpty() ? 12 : refused == QLatin1String("sys") ? 16 : 18;
    const QByteArray sys = refused == QLatin1String("sys") ? "bad S2" : "S2";
    const QByteArray user = refused == QLatin1String("user") ? "bad U2" : "U2";
    QTemporaryDir root;
    const QString program = killedInstallation(root, sys, user);
    const QString journalTurned = program + QStringLiteral("/restore.kovapply.new");

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        int done = 0;
        const auto step = [&done, steps] {
            if (++done == steps)
                ::_exit(0);
        };
        StagedRestores::apply(
            program, Now,
            [&](const QString &path, const QString &name) {
                const bool whole = passes(path, name);
                if (!whole && unturned)
                    QDir().mkpath(journalTurned + QStringLiteral("/held"));
                step();
                return whole;
            },
            [&step](const QString &path) {
                settles(path);
                step();
            },
            [&step](const QString &from, const QString &to) {
                const int error = renamed(from, to);
                step();
                return error;
            });
        ::_exit(done == whole ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    QVERIFY(QDir(journalTurned).removeRecursively());
    startedAgainEndsTheApply(program, refused, sys, user);
}

// A start finds a file of the set failing the check and turns its journal back, then is killed
// before its first file takes its refused name. The next start goes on back and refuses the
// set whole, even where its own check would pass: a check fails for causes that pass (another
// program holding the file, a read error), and what one start decided and may have begun to
// undo, the next does not undo again. The journal alone tells of the turn here: no file lies at
// its refused name yet, and a build that knows no other sign of it reads the journal.
void tst_StagedRestores::killedAfterItsJournalTurnedBackTheNextStartGoesOnBack()
{
    QTemporaryDir root;
    const QString program = installation(root, {{"sys.db", "S"}, {"sys.kovbak", "S2"}, {"mseg.db", "M"},
                                                {"mseg.kovbak", "M2"}, {"../Data/user.db", "U"},
                                                {"../Data/user.kovbak", "U2"}});
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        bool checked = false;
        StagedRestores::apply(
            program, Now,
            [&checked](const QString &, const QString &) {
                checked = true;
                return false;
            },
            settles,
            [&checked](const QString &from, const QString &to) {
                // The first rename after the check is the turn's first.
                if (checked)
                    ::_exit(0);
                return renamed(from, to);
            });
        ::_exit(1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(filesOf(program).value("sys.db"), QByteArray("S2"));

    const StagedRestores::Outcome outcome = StagedRestores::apply(program, Now.addSecs(60), passes, settles);
    QCOMPARE(outcome.kind, StagedRestores::Outcome::Refused);
    QCOMPARE(filesOf(program),
             Files({{"sys.db", "S"}, {"sys.kovbak.20240305090807", "S2"}, {"mseg.db", "M"},
                    {"mseg.kovbak.20240305090807", "M2"}, {"../Data/user.db", "U"},
                    {"../Data/user.kovbak.20240305090807", "U2"}}));
}

void tst_StagedRestores::killedBetweenARenamesSecondNameAndItsFirstsRemovalThenStartedAgain_data()
{
    QTest::addColumn<int>("renames");
    QTest::addColumn<QString>("refused"); // the staged file that fails the check, if any
    // Six renames put a set in place, six more take one that fails the check back.
    for (int renames = 1; renames <= 6; ++renames)
        QTest::addRow("killed in rename %d", renames) << renames << QString();
    for (const QString refused : {QStringLiteral("sys"), QStringLiteral("user")}) {
        for (int renames = 1; renames <= 12; ++renames)
            QTest::addRow("%s fails the check, killed in rename %d", qPrintable(refused), renames) << renames << refused;
    }
}

// Where the file system has no rename that keeps a file, a rename gives the file its second name
// and then removes the first: a start killed between the two leaves one file under both names. The
// next start ends the apply as one start would have, no file of the set or of before left twice.
void tst_StagedRestores::killedBetweenARenamesSecondNameAndItsFirstsRemovalThenStartedAgain()
{
    QFETCH(int, renames);
    QFETCH(QString, refused);
    const QByteArray sys = refused == QLatin1String("sys") ? "bad S2" : "S2";
    const QByteArray user = refused == QLatin1String("user") ? "bad U2" : "U2";
    QTemporaryDir root;
    const QString program = killedInstallation(root, sys, user);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        int done = 0;
        StagedRestores::apply(program, Now, passes, settles, [&done, renames](const QString &from, const QString &to) {
            if (++done < renames)
                return renamed(from, to);
            ::_exit(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : 2);
        });
        ::_exit(1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    startedAgainEndsTheApply(program, refused, sys, user);
}

void tst_StagedRestores::killedInARenameTakingItsFilesBackThenAStartThatCannotApplyLeavesTheSetWhole_data()
{
    QTest::addColumn<int>("renames");
    // The user file refused its place after five renames; five more take the set back. A start
    // killed in the first of them puts the system file back in place before its own refusal.
    for (int renames = 7; renames <= 10; ++renames)
        QTest::addRow("killed in rename %d", renames) << renames;
}

// A start whose staged user file cannot take its place takes the set back, and is killed between
// a rename's second name and its first's removal. The next start cannot set the system database
// aside: it leaves every live file as it was before and the set staged whole; a start after it
// applies the set.
void tst_StagedRestores::killedInARenameTakingItsFilesBackThenAStartThatCannotApplyLeavesTheSetWhole()
{
    QFETCH(int, renames);
    QTemporaryDir root;
    const QString program = killedInstallation(root, "S2", "U2");
    const auto refusing = [](const QString &refused) {
        return [refused](const QString &from, const QString &to) {
            return QFileInfo(from).fileName() == refused ? EACCES : renamed(from, to);
        };
    };

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        int done = 0;
        const auto refused = refusing(QStringLiteral("user.kovbak"));
        StagedRestores::apply(program, Now, passes, settles, [&](const QString &from, const QString &to) {
            if (QFileInfo(from).fileName() == QLatin1String("user.kovbak") || ++done < renames)
                return refused(from, to);
            ::_exit(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : 2);
        });
        ::_exit(1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    QCOMPARE(StagedRestores::apply(program, Now.addSecs(30), passes, settles, refusing(QStringLiteral("sys.db"))).kind,
             StagedRestores::Outcome::Waiting);
    QCOMPARE(filesOf(program),
             Files({{"sys.db", "S"}, {"sys.kovbak", "S2"}, {"mseg.db", "M"}, {"mseg.kovbak", "M2"},
                    {"../Data/user.db", "U rolled back"}, {"../Data/user.kovbak", "U2"}}));
    startedAgainEndsTheApply(program, QString(), "S2", "U2");
}

void tst_StagedRestores::restoreStoppedOrKilledAtAnyStepLeavesOneSetForTheNextStart_data()
{
    QTest::addColumn<bool>("kill"); // or stop
    QTest::addColumn<bool>("earlier"); // an earlier restore staged, not yet applied
    QTest::addColumn<int>("at");
    // The stage's ten steps: the copies of sys.db, user.db and mseg.db, the last look at a
    // stop, the marker written and renamed into place (the commit), the three copies renamed
    // to their staged names and the marker removed. Step 11 is none: the stage runs whole.
    for (const bool earlier : {false, true}) {
        const char *const staged = earlier ? "earlier set staged" : "nothing staged";
        for (int at = 1; at <= 11; ++at) {
            QTest::addRow("%s, killed at step %d", staged, at) << true << earlier << at;
            QTest::addRow("%s, stopped at step %d", staged, at) << false << earlier << at;
        }
    }
}

// The client's restore stopped or killed (SIGKILL, in a child process) at any step, then the
// next start: the three live files are all old or all new, never a mix, with nothing of the
// stage left. A stop stages nothing up to the last look, just before the commit; a kill before
// the commit leaves the earlier set (or none) whole, one after it the new set.
void tst_StagedRestores::restoreStoppedOrKilledAtAnyStepLeavesOneSetForTheNextStart()
{
    QFETCH(bool, kill);
    QFETCH(bool, earlier);
    QFETCH(int, at);
    constexpr int Steps = 10;
    constexpr int LastLook = 4;
    constexpr int Commit = 6;
    QTemporaryDir root;
    Files before = {{"sys.db", "S"}, {"mseg.db", "M"}, {"../Data/user.db", "U"}};
    if (earlier) {
        before.insert("sys.kovbak", "S1");
        before.insert("mseg.kovbak", "M1");
        before.insert("../Data/user.kovbak", "U1");
    }
    const QString program = installation(root, before);
    const QString unpacked = root.path() + QStringLiteral("/unpacked");
    QVERIFY(QDir().mkpath(unpacked));
    write(unpacked + QStringLiteral("/sys.db"), "S2");
    write(unpacked + QStringLiteral("/mseg.db"), "M2");
    write(unpacked + QStringLiteral("/user.db"), "U2");

    bool staged = false;
    const int steps = stageInChild(program, unpacked, at, kill ? Word::Kill : Word::Stop, &staged);
    const bool killed = kill && at <= Steps;
    const bool newSet = kill ? at > Commit : at > LastLook;
    QCOMPARE(staged, !killed && newSet);
    // A stop after the last look is not seen: the stage runs to its end.
    QCOMPARE(steps, killed || !newSet ? at : Steps);

    StagedRestores::apply(program, Now, passes, settles);
    Files expected = {{"sys.db", "S"}, {"mseg.db", "M"}, {"../Data/user.db", "U"}};
    if (newSet || earlier) {
        const QByteArray set = newSet ? "2" : "1";
        expected = {{"sys.db", "S" + set}, {"sys.20240305090807", "S"}, {"mseg.db", "M" + set},
                    {"mseg.20240305090807", "M"}, {"../Data/user.db", "U" + set},
                    {"../Data/user.20240305090807", "U"}};
    }
    QCOMPARE(filesOf(program), expected);
}

QTEST_GUILESS_MAIN(tst_StagedRestores)
#include "tst_StagedRestores.moc"
