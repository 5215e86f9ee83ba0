// Kills exports and comparisons over a folder of the user's files at random moments, each
// followed by a normal export into the folder, and counts the user's files that are not where
// the user would find them:
//   ./bench/bench_core_KilledPublications [runs] [links|nolinks|mixed] [seed] [work folder]
//       [--cut] [--kill-recovery] [--remount=COMMAND]
// Each run fills a fresh folder with the user's files under the names the tasks write (batch
// files, the whole list's file, a carrier's file, the comparisons' results) and others, starts
// this program again as a task (a batch, whole-list or carrier export, a comparison into two or
// three files) and kills it by SIGKILL, either from inside right after a random name call of its
// working folder or from here after a random time within the task's usual duration. --cut then
// cuts each journal at a random byte, as a power cut can leave it; --kill-recovery starts the
// clearing of the killed task's folder and kills it the same way (after a random name call, or
// after a random time within 20 ms); --remount runs COMMAND through the shell (a remount of the
// work folder's file system, which gives exFAT's files other inodes). Then an export into the
// folder runs here, and each of the user's files is looked for:
//   intact: under its name, as it was;
//   beside: under a free name beside its own (" (2)", …), told to the user;
//   replaced: under its name, the task's result, where the task had settled its names (its
//     journal held no record) before the kill came, as an export that ends replaces them;
//   hidden: only inside a working folder (".kovwork-…");
//   lost: nowhere.
// "nolinks" refuses hard links and rename without replacing, as exFAT through FUSE does.

#include <core/engine/AbandonedFolders_p.h>
#include <core/engine/FileCompare.h>
#include <core/engine/NumberExport.h>
#include <core/engine/NumberListModel.h>

#include <KillingNameCalls.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

enum Task { Batches, All, Carrier, CompareTwo, CompareThree, TaskCount };
const char *const kTaskNames[] = {"batches", "all", "carrier", "compare2", "compare3"};
// The name calls each task's working folder makes over the user's files: two for each file that
// replaces one, one for a free name.
const int kNameCalls[] = {40, 2, 1, 4, 6};
constexpr int kNumbers = 40;

std::unique_ptr<NumberListModel> modelOf(int first, int count)
{
    QList<QStringList> suffixes{{}};
    for (int n = first; n < first + count; ++n)
        suffixes.first().append(QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')));
    auto model = std::make_unique<NumberListModel>();
    model->setNumberList({QStringLiteral("1390000")}, suffixes);
    return model;
}

// The names of the user's files, the tasks' final names among them.
QStringList userNames()
{
    QStringList names{QStringLiteral("out_%1.txt").arg(kNumbers), QStringLiteral("out_移动_%1.txt").arg(kNumbers),
                      QStringLiteral("a_b_交集_.txt"), QStringLiteral("a_b_去除交集_.txt"),
                      QStringLiteral("a_去除交集_.txt"), QStringLiteral("b_去除交集_.txt"),
                      QStringLiteral("notes.txt")};
    for (int batch = 1; batch <= kNumbers / 2; ++batch)
        names.append(QStringLiteral("out_第%1批_2.txt").arg(batch));
    return names;
}

// Runs the task into folder, as the pages do, and waits for it.
void runTask(int task, const QString &folder)
{
    if (task <= Carrier) {
        auto model = modelOf(0, kNumbers);
        const NumberExportType types[] = {NumberExportByBatch, NumberExportAll, NumberExportByCorp};
        NumberExport worker(model.get(), folder + QStringLiteral("/out"), types[task]);
        worker.setBatchSize(2);
        worker.setGroupSate(true);
        worker.start();
        worker.wait();
        return;
    }
    auto first = modelOf(0, 30);
    auto second = modelOf(20, 20);
    FileCompare worker({QStringLiteral("a.txt"), QStringLiteral("b.txt")},
                       task == CompareTwo ? FileCompareIntoTwoFiles : FileCompareIntoThreeFiles);
    worker.setModel({first.get(), second.get()});
    worker.setExportDir(folder);
    worker.start();
    worker.wait();
}

// Clears the abandoned working folders of folder, killed at a name call (or none).
int recovery(const QStringList &arguments)
{
    // arguments: folder, "1" to refuse links, the name call to be killed at.
    KillingNameCalls::install(arguments.value(2), arguments.value(1) == QLatin1String("1"));
    PublicationFolders::Recovery recovered;
    AbandonedFolders::clear(arguments.value(0), recovered);
    return 0;
}

// Runs this program with the arguments and kills it from here after delayUs unless it ends
// first; whether it was killed.
bool runKilled(const QStringList &arguments, qint64 delayUs)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), arguments);
    process.waitForStarted();
    if (delayUs >= 0) {
        QThread::usleep(quint64(delayUs));
        process.kill();
    }
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::CrashExit;
}

// Sets the modification time of the folder at path and of everything in it a day back.
void ageByADay(const QString &path)
{
    const timespec back{time(nullptr) - 25 * 3600, 0};
    const timespec times[2] = {back, back};
    QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        ::utimensat(AT_FDCWD, QFile::encodeName(entries.next()).constData(), times, AT_SYMLINK_NOFOLLOW);
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Cuts each journal in folder at a random byte. A journal cut inside its header may be another
// machine's, which waits a day: its folder is that old.
void cutJournals(const QString &folder, QRandomGenerator &random)
{
    QDirIterator working(folder, {QStringLiteral(".kovwork-*")}, QDir::Dirs | QDir::Hidden);
    while (working.hasNext()) {
        const QString path = working.next();
        QFile journal(path + QStringLiteral("/journal"));
        if (!journal.exists() || !journal.open(QIODevice::ReadWrite))
            continue;
        const qint64 header = journal.readLine().size();
        const int at = random.bounded(int(journal.size()) + 1);
        journal.resize(at);
        journal.close();
        if (at < header)
            ageByADay(path);
    }
}

int child(const QStringList &arguments)
{
    // arguments: folder, task, "1" to refuse links, the name call to be killed at (or none).
    const bool refused = arguments.value(2) == QLatin1String("1");
    KillingNameCalls::install(arguments.value(3), refused);
    runTask(arguments.value(1).toInt(), arguments.value(0));
    return 0;
}

// Whether the task in folder had settled its names: no working folder's journal holds a record
// that no "settled" line follows.
bool settled(const QString &folder)
{
    QDirIterator working(folder, {QStringLiteral(".kovwork-*")}, QDir::Dirs | QDir::Hidden);
    while (working.hasNext()) {
        QFile journal(working.next() + QStringLiteral("/journal"));
        if (!journal.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = journal.readAll().split('\n');
        for (int line = lines.size() - 1; line > 0; --line) {
            if (lines.at(line).startsWith("settled"))
                break;
            if (lines.at(line).startsWith("publish"))
                return false;
        }
    }
    return true;
}

struct Counts
{
    int runs = 0;
    int killed = 0;
    int killedInside = 0;
    std::map<QString, int> files;
    int recoveriesKilled = 0;
    int leftWorkingFolders = 0;
    int leftFiles = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--child"))
        return child(app.arguments().mid(2));
    if (app.arguments().value(1) == QLatin1String("--recovery"))
        return recovery(app.arguments().mid(2));
    QStringList positional;
    bool cut = false;
    bool killRecovery = false;
    QString remount;
    for (const QString &argument : app.arguments().mid(1)) {
        if (argument == QLatin1String("--cut"))
            cut = true;
        else if (argument == QLatin1String("--kill-recovery"))
            killRecovery = true;
        else if (argument.startsWith(QLatin1String("--remount=")))
            remount = argument.mid(10);
        else
            positional.append(argument);
    }
    const int runs = positional.size() > 0 ? positional.at(0).toInt() : 200;
    const QString links = positional.size() > 1 ? positional.at(1) : QStringLiteral("nolinks");
    QRandomGenerator random(positional.size() > 2 ? positional.at(2).toUInt() : 79);
    const QString work = positional.size() > 3 ? positional.at(3) : QDir::tempPath();
    // The noted working folders go to settings of the run's own, never the user's.
    QTemporaryDir settings(work + QStringLiteral("/killed-settings-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));

    // Each task's usual duration, the range of the kills from here.
    qint64 duration[TaskCount] = {};
    for (int task = 0; task < TaskCount; ++task) {
        QTemporaryDir dir(work + QStringLiteral("/killed-XXXXXX"));
        QElapsedTimer timer;
        timer.start();
        QProcess::execute(app.applicationFilePath(), {QStringLiteral("--child"), dir.path(), QString::number(task),
                                                      QStringLiteral("0"), QStringLiteral("any:2147483647")});
        duration[task] = timer.elapsed();
    }

    Counts counts;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir(work + QStringLiteral("/killed-XXXXXX"));
        const QDir folder(dir.path());
        std::map<QString, QByteArray> user;
        for (const QString &name : userNames()) {
            const QByteArray text = QStringLiteral("the user's %1 of run %2\r\n").arg(name).arg(run).toUtf8();
            QFile file(folder.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(text);
            user.emplace(name, text);
        }
        const int task = random.bounded(int(TaskCount));
        const bool refused = links == QLatin1String("nolinks") || (links == QLatin1String("mixed") && random.bounded(2) == 0);
        // Half the kills come from inside, right after one of the task's name calls.
        const bool inside = random.bounded(2) == 0;
        const QString killAt = QStringLiteral("any:%1").arg(inside ? random.bounded(1, kNameCalls[task] + 1) : 2147483647);
        const bool killed = runKilled({QStringLiteral("--child"), dir.path(), QString::number(task),
                                       refused ? QStringLiteral("1") : QStringLiteral("0"), killAt},
                                      inside ? -1 : random.bounded(int(qMax<qint64>(1, duration[task] * 1000))));
        const bool wasSettled = settled(dir.path());
        ++counts.runs;
        counts.killed += killed;
        counts.killedInside += killed && inside;
        if (cut)
            cutJournals(dir.path(), random);
        if (killRecovery) {
            const bool recoveryInside = random.bounded(2) == 0;
            counts.recoveriesKilled += runKilled(
                {QStringLiteral("--recovery"), dir.path(), refused ? QStringLiteral("1") : QStringLiteral("0"),
                 QStringLiteral("any:%1").arg(recoveryInside ? random.bounded(1, 7) : 2147483647)},
                recoveryInside ? -1 : random.bounded(20000));
        }
        if (!remount.isEmpty() && QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), remount}) != 0) {
            std::printf("run %d: the remount failed\n", run);
            return 2;
        }

        // The next export into the folder.
        {
            if (refused)
                KillingNameCalls::install(QStringLiteral("any:2147483647"), true);
            auto model = modelOf(0, 3);
            NumberExport next(model.get(), dir.filePath(QStringLiteral("next")), NumberExportAll);
            next.start();
            next.wait();
            WorkingFolder::setNameCalls({});
        }

        // Where the user's files are.
        std::map<QByteArray, QString> visible;
        for (const QString &name : folder.entryList(QDir::Files))
            visible.emplace(QFile::encodeName(name), name);
        std::map<QByteArray, QString> byContent;
        for (const QString &name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            file.open(QIODevice::ReadOnly);
            byContent.emplace(file.readAll(), name);
        }
        QByteArrayList hidden;
        QDirIterator inWorking(dir.path(), {QStringLiteral("*")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (inWorking.hasNext()) {
            const QString path = inWorking.next();
            if (!path.contains(QStringLiteral("/.kovwork-")))
                continue;
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            hidden.append(file.readAll());
        }
        for (const auto &file : user) {
            const auto found = byContent.find(file.second);
            QString outcome;
            if (found != byContent.end())
                outcome = found->second == file.first ? QStringLiteral("intact") : QStringLiteral("beside");
            else if (hidden.contains(file.second))
                outcome = QStringLiteral("hidden");
            else if (wasSettled)
                outcome = QStringLiteral("replaced");
            else
                outcome = QStringLiteral("lost");
            ++counts.files[outcome];
            if (outcome == QLatin1String("hidden") || outcome == QLatin1String("lost"))
                std::printf("run %d (%s, %s, %s): %s %s\n", run, kTaskNames[task], refused ? "no links" : "links",
                            inside ? qPrintable(killAt) : "killed from outside", qPrintable(outcome),
                            qPrintable(file.first));
        }
        for (const QString &name : folder.entryList({QStringLiteral(".kovwork-*")}, QDir::Dirs | QDir::Hidden)) {
            ++counts.leftWorkingFolders;
            std::printf("run %d (%s): working folder left, holding: %s\n", run, kTaskNames[task],
                        qPrintable(QDir(folder.filePath(name)).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' '))));
        }
        // Files neither the user's nor the next export's, nor a finished task's results.
        for (const auto &name : visible) {
            if (user.count(name.second) == 0 && !name.second.startsWith(QLatin1String("next_")) && !wasSettled)
                ++counts.leftFiles;
        }
    }

    std::printf("%d runs (%s%s%s%s), %d killed (%d from inside after a name call), %d recoveries killed; the user's files:",
                counts.runs, qPrintable(links), cut ? ", journals cut" : "", killRecovery ? ", recoveries killed" : "",
                remount.isEmpty() ? "" : ", remounted", counts.killed, counts.killedInside, counts.recoveriesKilled);
    for (const auto &outcome : counts.files)
        std::printf(" %s %d", qPrintable(outcome.first), outcome.second);
    std::printf("; working folders left %d, files of unsettled tasks left %d\n", counts.leftWorkingFolders,
                counts.leftFiles);
    return counts.files["hidden"] + counts.files["lost"] == 0 ? 0 : 1;
}
