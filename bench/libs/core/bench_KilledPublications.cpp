// Kills exports and comparisons over a folder of the user's files at random moments, each
// followed by a normal export into the folder, and counts the user's files that are not where
// the user would find them:
//   ./bench/bench_core_KilledPublications [runs] [links|nolinks|mixed] [seed] [work folder]
// Each run fills a fresh folder with the user's files under the names the tasks write (batch
// files, the whole list's file, a carrier's file, the comparisons' results) and others, starts
// this program again as a task (a batch, whole-list or carrier export, a comparison into two or
// three files) and kills it by SIGKILL, either from inside right after a random name call of its
// working folder or from here after a random time within the task's usual duration. Then an
// export into the folder runs here, and each of the user's files is looked for:
//   intact: under its name, as it was;
//   beside: under a free name beside its own (" (2)", …), told to the user;
//   replaced: under its name, the task's result, where the task had settled its names (its
//     journal held no record) before the kill came, as an export that ends replaces them;
//   hidden: only inside a working folder (".kovwork-…");
//   lost: nowhere.
// "nolinks" refuses hard links and rename without replacing, as exFAT through FUSE does.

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

int child(const QStringList &arguments)
{
    // arguments: folder, task, "1" to refuse links, the name call to be killed at (or none).
    const bool refused = arguments.value(2) == QLatin1String("1");
    KillingNameCalls::install(arguments.value(3), refused);
    runTask(arguments.value(1).toInt(), arguments.value(0));
    return 0;
}

// Whether the task in folder had settled its names: no working folder's journal holds a record
// beyond its first line.
bool settled(const QString &folder)
{
    QDirIterator working(folder, {QStringLiteral(".kovwork-*")}, QDir::Dirs | QDir::Hidden);
    while (working.hasNext()) {
        QFile journal(working.next() + QStringLiteral("/journal"));
        if (journal.open(QIODevice::ReadOnly) && journal.size() > journal.readLine().size())
            return false;
    }
    return true;
}

struct Counts
{
    int runs = 0;
    int killed = 0;
    int killedInside = 0;
    std::map<QString, int> files;
    int leftWorkingFolders = 0;
    int leftFiles = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--child"))
        return child(app.arguments().mid(2));
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    const QString links = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("nolinks");
    QRandomGenerator random(argc > 3 ? quint32(std::atoi(argv[3])) : 79);
    const QString work = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QDir::tempPath();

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
        QProcess process;
        process.start(app.applicationFilePath(), {QStringLiteral("--child"), dir.path(), QString::number(task),
                                                  refused ? QStringLiteral("1") : QStringLiteral("0"), killAt});
        process.waitForStarted();
        if (!inside) {
            QThread::usleep(quint64(random.bounded(int(qMax<qint64>(1, duration[task] * 1000)))));
            process.kill();
        }
        process.waitForFinished(-1);
        const bool killed = process.exitStatus() == QProcess::CrashExit;
        const bool wasSettled = settled(dir.path());
        ++counts.runs;
        counts.killed += killed;
        counts.killedInside += killed && inside;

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

    std::printf("%d runs (%s), %d killed (%d from inside after a name call); the user's files:", counts.runs,
                qPrintable(links), counts.killed, counts.killedInside);
    for (const auto &outcome : counts.files)
        std::printf(" %s %d", qPrintable(outcome.first), outcome.second);
    std::printf("; working folders left %d, files of unsettled tasks left %d\n", counts.leftWorkingFolders,
                counts.leftFiles);
    return counts.files["hidden"] + counts.files["lost"] == 0 ? 0 : 1;
}
