// numbench: the number path at scale. Generates N numbers (about 10% repeated, with about 1%
// noise lines among them) into a number file, imports it, de-duplicates it with the processing
// worker (joining equal segments, then sorting each segment's suffixes once) and writes the
// result one number a line, three times; runs "LC_ALL=C sort -u" on the same file three times
// for comparison and reports the medians and their ratio; checks the result against grep's
// valid lines. Then it runs itself again pinned to two processors ("taskset -c 0,1"), against
// "sort -u --parallel=2".
//
// Each phase reports its peak memory and the longest time the caller's thread (the graphical
// thread in the client) went without handling an event, the receiver's deletion of the model
// it replaces included (the write runs on that thread here; the client writes in a worker).
//
// Then every other list operation runs on the imported list, three times each, and so does its
// nearest command-line counterpart (LC_ALL=C) on the same numbers; each prints one line
//   [pinned ]op <name> ours <s> ref <s> ratio <ours/ref> peak <MB> gap <ms> same <yes|no>
// with medians, the peak memory and longest gap of ours, and whether both hold the same
// numbers as often (per file for the exports and the comparison). The import, de-duplicate
// and write path is the line "whole-path". The region export needs the segment database of
// the program folder.
//
// usage: numbench [N] [work folder] [--pinned] [--no-pinned] [--only=whole-path,move-carrier,…]
//        (N defaults to 10000000; a temporary folder otherwise; --pinned: the two-processor
//        run, which reuses the generated file; --only: those operations alone, and none when a
//        name is no operation's)
//        numbench --help lists the operations.

#include <core/engine/FileCompare.h>
#include <core/engine/HugePages.h>
#include <core/engine/ImportProxy.h>
#include <core/engine/NumberCreate.h>
#include <core/engine/NumberExport.h>
#include <core/engine/NumberListModel.h>
#include <core/engine/NumberMoveProxy.h>
#include <core/engine/NumberOutOrder.h>
#include <core/engine/NumberProcessorProxy.h>
#include <core/engine/NumberReg.h>

#include <database/KOVDataBase.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Peak resident memory since the last resetPeakMemory(), in MB (VmHWM).
double peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// The longest time between two events that the main thread handled since reset(); a timer
// keeps events coming while nothing else does.
class GapMeter : public QObject
{
public:
    GapMeter()
    {
        qApp->installEventFilter(this);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [] {});
        m_timer.start();
        reset();
    }
    void reset()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
    }
    qint64 longestMs()
    {
        see();
        return m_longest;
    }

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        see();
        return false;
    }

private:
    void see()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = qMax(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

GapMeter *g_gaps = nullptr;
// Names of the operations to run ("--only=a,b"); empty runs every one.
QStringList g_only;

// Every operation runWholePath() and runOperations() run, in their order: what --help lists
// and --only may name.
const QStringList &operationNames()
{
    static const QStringList names{
        QStringLiteral("whole-path"),     QStringLiteral("sort"),          QStringLiteral("de-duplicate"),
        QStringLiteral("shuffle"),        QStringLiteral("black-list"),    QStringLiteral("move-carrier"),
        QStringLiteral("move-value"),     QStringLiteral("move-combination"), QStringLiteral("generate"),
        QStringLiteral("export-all"),     QStringLiteral("export-batch"),  QStringLiteral("export-carrier"),
        QStringLiteral("export-segment"), QStringLiteral("export-occurrence"), QStringLiteral("export-region"),
        QStringLiteral("compare")};
    return names;
}

bool selected(const char *name)
{
    if (!operationNames().contains(QLatin1String(name)))
        qFatal("numbench: operation %s is missing from operationNames()", name);
    return g_only.isEmpty() || g_only.contains(QLatin1String(name));
}

void usage(std::FILE *out)
{
    std::fprintf(out, "usage: numbench [N] [work folder] [--pinned] [--no-pinned] [--only=<operation>,...]\n"
                      "       numbench --help\n"
                      "N numbers (10000000 unless given); --only runs those operations alone.\n"
                      "Operations: %s\n",
                 qPrintable(operationNames().join(QStringLiteral(", "))));
}

void report(const char *phase, qint64 ms, const QString &extra = QString())
{
    std::printf("%-26s %9.3f s   peak %8.1f MB   gap %5lld ms   %s\n", phase, ms / 1000.0,
                peakMemoryMb(), g_gaps ? g_gaps->longestMs() : 0LL, qPrintable(extra));
    std::fflush(stdout);
}

// N numbers: new ones drawn without repeats over 5000 random segments, and about one in ten a
// repeat of an earlier number; about one line in a hundred is noise. Lines end with "\r\n"
// like the system's number files.
qint64 generate(const QString &path, int count)
{
    const char *prefixes[] = {"130", "131", "132", "133", "135", "136", "137", "138", "139",
                              "150", "151", "152", "153", "155", "156", "157", "158", "159",
                              "170", "173", "176", "177", "180", "181", "182", "183", "185",
                              "186", "187", "188", "189", "199"};
    const QList<QByteArray> noise = {
        "", "12800138000", "1380013800", "138001380001", "13800138000 ", " 13800138000",
        "1380013800a", "tel:13800138000", QTextCodec::codecForName("GBK")->fromUnicode(
                                              QString::fromUtf8("号码13800138000"))};
    QRandomGenerator random(42);
    std::vector<int> segments(5000);
    for (int &segment : segments) {
        const int prefix = QByteArray(prefixes[random.bounded(int(std::size(prefixes)))]).toInt();
        segment = prefix * 10000 + random.bounded(10000);
    }
    std::sort(segments.begin(), segments.end());
    segments.erase(std::unique(segments.begin(), segments.end()), segments.end());

    const qint64 space = qint64(segments.size()) * 10000;
    std::vector<bool> used(space);
    std::vector<qint64> drawn;
    drawn.reserve(count);
    QByteArray block;
    block.reserve(1 << 22);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    for (int i = 0; i < count; ++i) {
        if (random.bounded(100) == 0) {
            block += noise.at(random.bounded(noise.size()));
            block += "\r\n";
        }
        qint64 index;
        if (!drawn.empty() && random.bounded(10) == 0) {
            index = drawn[random.bounded(quint32(drawn.size()))];
        } else {
            do {
                index = qint64(random.bounded(quint32(space)));
            } while (used[index]);
            used[index] = true;
            drawn.push_back(index);
        }
        const qint64 number = qint64(segments[index / 10000]) * 10000 + index % 10000;
        block += QByteArray::number(number);
        block += "\r\n";
        if (block.size() > (1 << 22) - 16) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return qint64(drawn.size());
}

NumberListModel *importFile(const QString &path)
{
    NumberListModel *model = nullptr;
    QEventLoop loop;
    ImportProxy proxy(nullptr);
    proxy.setFetchList({path});
    proxy.setBuildType(NumberBuildFromNumberFile);
    QObject::connect(&proxy, &ImportProxy::numberBuilt, &loop, [&](NumberListModel *built) {
        model = built;
        loop.quit();
    });
    proxy.start();
    loop.exec();
    proxy.wait();
    return model;
}

// Runs the processing worker the way the workbench does, which deletes the source it showed
// on the result; the worker's two timing lines (joining, then the processing step) are kept.
NumberListModel *processModel(NumberListModel *source, NumberProcessType type,
                              bool deleteSource = true)
{
    NumberListModel *model = nullptr;
    QEventLoop loop;
    NumberProcessorProxy processor(source);
    processor.setProcessType(type);
    QObject::connect(&processor, &NumberProcessorProxy::numberProcessed, &loop,
                     [&](NumberListModel *processed) {
                         processor.wait();
                         if (deleteSource)
                             delete source;
                         model = processed;
                         loop.quit();
                     });
    processor.start();
    loop.exec();
    processor.wait();
    return model;
}

// The worker's lines "Segment Merge Time : <ms>" and "Number Process time is : <ms>".
QStringList g_workerTimings;

void keepWorkerTimings(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("Segment Merge Time"))
        || message.startsWith(QLatin1String("Number Process time")))
        g_workerTimings.append(message);
}

qint64 writeNumbers(const QString &path, const QStringList &segments,
                    const QList<QStringList> &numbers)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    qint64 written = 0;
    QByteArray block;
    block.reserve(1 << 22);
    for (int entry = 0; entry < segments.size(); ++entry) {
        const QByteArray segment = segments.at(entry).toLatin1();
        for (const QString &suffix : numbers.at(entry)) {
            char line[13];
            std::copy(segment.cbegin(), segment.cbegin() + 7, line);
            for (int i = 0; i < 4; ++i)
                line[7 + i] = char(suffix.at(i).unicode());
            line[11] = '\r';
            line[12] = '\n';
            block.append(line, sizeof line);
            ++written;
        }
        if (block.size() > (1 << 22) - (1 << 16)) {
            file.write(block);
            // Keeps the reserved space, as the client's writers do (clear() would give it back).
            block.resize(0);
        }
    }
    file.write(block);
    return written;
}

bool sameContent(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    if (first.size() != second.size())
        return false;
    while (!first.atEnd()) {
        if (first.read(1 << 22) != second.read(1 << 22))
            return false;
    }
    return true;
}

struct Timings
{
    qint64 import = 0;
    qint64 process = 0;
    qint64 write = 0;
    qint64 whole = 0;
    qint64 gap = 0;
    double peakMb = 0;
};

// Import, de-duplicate and write once, reporting each phase.
Timings runPath(const QString &input, const QString &output)
{
    // The previous cycle's lists are released on a pool thread; that ends first, as it does
    // while a user picks the next file.
    QThreadPool::globalInstance()->waitForDone();
    Timings t;
    QElapsedTimer total;
    QElapsedTimer timer;
    total.start();
    resetPeakMemory();
    g_gaps->reset();
    timer.start();
    NumberListModel *model = importFile(input);
    t.import = timer.elapsed();
    t.gap = g_gaps->longestMs();
    t.peakMb = peakMemoryMb();
    report("import (type 1)", t.import,
           QStringLiteral("%1 numbers, %2 entries, %3 M numbers/s")
               .arg(model->getCount())
               .arg(model->getSegments().size())
               .arg(model->getCount() / 1e3 / qMax<qint64>(t.import, 1), 0, 'f', 2));

    resetPeakMemory();
    g_gaps->reset();
    g_workerTimings.clear();
    timer.restart();
    NumberListModel *unique = processModel(model, NumberProcessRemoveDuplicate);
    t.process = timer.elapsed();
    t.gap = qMax(t.gap, g_gaps->longestMs());
    t.peakMb = qMax(t.peakMb, peakMemoryMb());
    report("de-duplicate (worker)", t.process,
           QStringLiteral("%1 numbers, %2 segments; %3")
               .arg(unique->getCount())
               .arg(unique->getSegments().size())
               .arg(g_workerTimings.join(QStringLiteral(" ms, ")) + QStringLiteral(" ms")));

    resetPeakMemory();
    timer.restart();
    const qint64 written = writeNumbers(output, unique->getSegments(), unique->getNumbers());
    delete unique;
    t.write = timer.elapsed();
    t.peakMb = qMax(t.peakMb, peakMemoryMb());
    report("write", t.write, QStringLiteral("%1 numbers").arg(written));
    t.whole = total.elapsed();
    report("whole path", t.whole);
    return t;
}

// Runs program in the C locale until it ends; its exit code (-1 when it did not exit) and,
// when asked, its peak memory with that of the programs it waited for. Started with
// posix_spawn, which shares this process's memory until the program is loaded: a fork would
// copy the page tables of the lists under test and make their next writes fault.
int runInCLocale(const QString &program, const QStringList &arguments, double *peakMb = nullptr)
{
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> variables{QByteArrayLiteral("LC_ALL=C")};
    for (char **variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "LC_ALL=", 7) != 0)
            variables.emplace_back(*variable);
    }
    std::vector<char *> envp;
    for (QByteArray &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (peakMb)
        *peakMb = usage.ru_maxrss / 1024.0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

qint64 runSort(const QString &input, const QString &sorted, const QStringList &options,
               double *peakMb)
{
    QElapsedTimer timer;
    timer.start();
    const int exitCode = runInCLocale(QStringLiteral("sort"),
                                      QStringList{QStringLiteral("-u")} + options
                                          + QStringList{input, QStringLiteral("-o"), sorted},
                                      peakMb);
    const qint64 ms = timer.elapsed();
    std::printf("%-26s %9.3f s   peak %8.1f MB   exit %d\n",
                qPrintable(QStringLiteral("LC_ALL=C sort -u ") + options.join(QLatin1Char(' '))),
                ms / 1000.0, *peakMb, exitCode);
    std::fflush(stdout);
    return ms;
}

template<typename T>
T median(QVector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// ---- Every list operation against its command-line counterpart

// A multiset of numbers as a count and a wrapping sum of a mix of each: two lists of numbers
// hold the same numbers as often when both agree.
struct Fingerprint
{
    qint64 count = 0;
    quint64 sum = 0;

    void add(const QByteArray &number)
    {
        // splitmix64 of the number's value; a text that is no number mixes its hash.
        bool ok = false;
        quint64 x = number.toULongLong(&ok);
        if (!ok)
            x = qHash(number) | (quint64(1) << 63);
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        sum += x ^ (x >> 31);
        ++count;
    }
    bool operator==(const Fingerprint &other) const
    {
        return count == other.count && sum == other.sum;
    }
    bool operator<(const Fingerprint &other) const
    {
        return count != other.count ? count < other.count : sum < other.sum;
    }
};

Fingerprint modelFingerprint(const NumberListModel &model)
{
    Fingerprint print;
    const QStringList segments = model.getSegments();
    const QList<QStringList> numbers = model.getNumbers();
    for (int entry = 0; entry < segments.size(); ++entry) {
        const QByteArray segment = segments.at(entry).toLatin1();
        for (const QString &suffix : numbers.at(entry))
            print.add(segment + suffix.toLatin1());
    }
    return print;
}

Fingerprint fileFingerprint(const QString &path)
{
    Fingerprint print;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return print;
    // Line by line: a list of millions of lines would stay in the process's memory and count
    // towards the peak of the operations measured after it.
    QByteArray line;
    while (!file.atEnd()) {
        line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            print.add(line);
    }
    return print;
}

// The fingerprints of every file of a folder, in an order independent of their names: two
// folders agree when they hold the same groups of numbers.
QVector<Fingerprint> folderFingerprints(const QString &folder)
{
    QVector<Fingerprint> prints;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
        prints.append(fileFingerprint(file.filePath()));
    std::sort(prints.begin(), prints.end());
    return prints;
}

void emptyFolder(const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

// Runs a shell script in the C locale with the given arguments ($1, $2, ...); its time in ms.
qint64 runShell(const QString &script, const QStringList &arguments)
{
    // Nor does it share the machine with the release of our previous result.
    QThreadPool::globalInstance()->waitForDone();
    QElapsedTimer timer;
    timer.start();
    const int exitCode = runInCLocale(
        QStringLiteral("sh"),
        QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments);
    if (exitCode < 0 || exitCode > 1)
        std::printf("counterpart failed (%d): %s\n", exitCode, qPrintable(script));
    return timer.elapsed();
}

// Progress reports reach the caller's thread as they reach a progress bar in the client.
template<typename Worker>
void receiveProgress(Worker &worker, QObject *context)
{
    QObject::connect(&worker, &Worker::progressMaxUpdated, context, [](int) {});
    QObject::connect(&worker, &Worker::progressUpdated, context, [](int) {});
}

template<typename Worker, typename... Args>
void runUntil(Worker &worker, void (Worker::*done)(Args...))
{
    QEventLoop loop;
    receiveProgress(worker, &loop);
    QObject::connect(&worker, done, &loop, [&loop](Args...) { loop.quit(); });
    worker.start();
    loop.exec();
    worker.wait();
}

NumberListModel *shuffled(NumberListModel *source)
{
    NumberListModel *model = nullptr;
    NumberOutOrder worker(source);
    QObject::connect(&worker, &NumberOutOrder::numberProcessed,
                     [&model](NumberListModel *result) { model = result; });
    runUntil(worker, &NumberOutOrder::numberProcessed);
    return model;
}

NumberListModel *withoutBlackList(NumberListModel *source, NumberListModel *black)
{
    NumberListModel *model = nullptr;
    NumberProcessorProxy worker(source);
    worker.setProcessType(NumberProcessRemoveBlackList);
    worker.setBlackList(black);
    QObject::connect(&worker, &NumberProcessorProxy::numberProcessed,
                     [&model](NumberListModel *result) { model = result; });
    runUntil(worker, &NumberProcessorProxy::numberProcessed);
    return model;
}

// The moved numbers (the destination was empty).
NumberListModel *moved(NumberListModel *source, const QStringList &patterns)
{
    NumberListModel empty;
    NumberListModel *model = nullptr;
    NumberMoveProxy worker(source, &empty);
    worker.setMoveType(NumberMoveByRegexp);
    QList<QRegExp> expressions;
    for (const QString &pattern : patterns)
        expressions.append(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp));
    worker.setRegexpList(expressions);
    QObject::connect(&worker, &NumberMoveProxy::numberMoved,
                     [&model](NumberListModel *stays, NumberListModel *moves) {
                         delete stays;
                         model = moves;
                     });
    runUntil(worker, &NumberMoveProxy::numberMoved);
    return model;
}

NumberListModel *created(const QStringList &segments)
{
    NumberListModel *model = nullptr;
    NumberCreate worker(nullptr);
    worker.setSegments(segments);
    worker.setFilters({{0, QStringLiteral("\\d{4}")}});
    QObject::connect(&worker, &NumberCreate::numberCreated,
                     [&model](NumberListModel *result) { model = result; });
    runUntil(worker, &NumberCreate::numberCreated);
    return model;
}

void exported(NumberListModel *source, const QString &base, NumberExportType type)
{
    NumberExport worker(source, base, type);
    worker.setBatchSize(100000);
    worker.setGroupSate(true);
    worker.setCityOrProvince(true);
    worker.setSegment(3);
    runUntil(worker, &NumberExport::exportFinished);
}

// One operation: ours runs it (its time is taken inside, around the work alone), ref the
// counterpart; each leaves what same() compares.
struct Operation
{
    const char *name;
    std::function<qint64()> ours;
    std::function<qint64()> ref;
    std::function<bool()> same;
};

// Times fn as an operation on the caller's thread: peak memory and longest gap start afresh.
qint64 timedOperation(const std::function<void()> &fn)
{
    // As in runPath(): the previous run's lists are released first, as they are while a user
    // picks the next operation.
    QThreadPool::globalInstance()->waitForDone();
    resetPeakMemory();
    g_gaps->reset();
    QElapsedTimer timer;
    timer.start();
    fn();
    return timer.elapsed();
}

void printOp(const char *prefix, const char *name, qint64 ours, qint64 ref, double peakMb,
             qint64 gap, bool same)
{
    std::printf("%sop %s ours %.3f ref %.3f ratio %.2f peak %.0f gap %lld same %s\n", prefix,
                name, ours / 1000.0, ref / 1000.0, double(ours) / qMax<qint64>(ref, 1), peakMb,
                gap, same ? "yes" : "no");
    std::fflush(stdout);
}

void runOperation(const char *prefix, const Operation &operation, int runs)
{
    if (!selected(operation.name))
        return;
    QVector<qint64> ours;
    QVector<qint64> ref;
    double peakMb = 0;
    qint64 gap = 0;
    bool same = true;
    for (int run = 0; run < runs; ++run) {
        ours.append(operation.ours());
        peakMb = qMax(peakMb, peakMemoryMb());
        gap = qMax(gap, g_gaps->longestMs());
        ref.append(operation.ref());
        same = same && operation.same();
    }
    printOp(prefix, operation.name, median(ours), median(ref), peakMb, gap, same);
}

// The segment table of the segments of model, dumped once: "segment city" lines.
bool dumpCityTable(const NumberListModel &model, const QString &path)
{
    // The delivered databases of the program folder, and a copy of the delivered user
    // database beside path.
    QDir::setCurrent(QStringLiteral(KOV_BIN_DIR));
    const QString userDir = QFileInfo(path).absolutePath();
    const QString user = userDir + QStringLiteral("/user.db");
    if (!QFile::exists(user) && !QFile::copy(QStringLiteral(KOV_USER_DB), user))
        return false;
    if (!KOVDataBase::createConnection(QStringLiteral(KOV_DB_PASSWORD), userDir))
        return false;
    QStringList segments = model.getSegments();
    std::sort(segments.begin(), segments.end());
    segments.erase(std::unique(segments.begin(), segments.end()), segments.end());
    const QMap<QString, QString> cities = KOVDataBase::groupSegmentIntoCity(segments);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &segment : qAsConst(segments)) {
        const QString city = cities.value(segment, QStringLiteral("未知地区"));
        file.write((segment + QLatin1Char(' ') + city + QLatin1Char('\n')).toUtf8());
    }
    return true;
}

void runOperations(const QString &input, const QString &folder, const char *prefix, int runs)
{
    NumberListModel *imported = importFile(input);
    const QString valid = folder + QStringLiteral("/valid.txt");
    const QString black = folder + QStringLiteral("/black.txt");
    const QString first = folder + QStringLiteral("/first.txt");
    const QString second = folder + QStringLiteral("/second.txt");
    const QString cities = folder + QStringLiteral("/cities.txt");
    const QString out = folder + QStringLiteral("/ref-out.txt");
    const QString oursFolder = folder + QStringLiteral("/ours");
    const QString refFolder = folder + QStringLiteral("/ref");
    // The imported numbers one a line, as the counterparts read them; every hundredth of them
    // as the black list; two overlapping two-thirds to compare.
    writeNumbers(valid, imported->getSegments(), imported->getNumbers());
    runShell(QStringLiteral("tr -d '\\r' < \"$1\" > \"$1.lf\" && mv \"$1.lf\" \"$1\"; "
                            "awk 'NR % 100 == 0' \"$1\" > \"$2\"; n=$(wc -l < \"$1\"); "
                            "head -n $((n * 2 / 3)) \"$1\" > \"$3\"; "
                            "tail -n $((n * 2 / 3)) \"$1\" > \"$4\""),
             {valid, black, first, second});
    NumberListModel *blackModel = importFile(black);
    const bool haveCities = dumpCityTable(*imported, cities);
    const QString mobile = NumberReg::getCMCCReg().pattern();
    const QString value = QStringLiteral("^1\\d8\\d\\d\\d\\d\\d\\d\\d8$");
    const QString triple = NumberReg::getLastAAA().pattern();

    NumberListModel *result = nullptr;
    const auto oursModel = [&result](const std::function<NumberListModel *()> &make) {
        return [&result, make] { return timedOperation([&] { result = make(); }); };
    };
    const auto sameAsOut = [&result, &out] {
        const bool same = result && modelFingerprint(*result) == fileFingerprint(out);
        delete result;
        result = nullptr;
        return same;
    };
    const auto oursExport = [&](NumberExportType type) {
        return [&, type] {
            emptyFolder(oursFolder);
            return timedOperation(
                [&] { exported(imported, oursFolder + QStringLiteral("/out"), type); });
        };
    };
    const auto refScript = [&](const QString &script, const QStringList &more = {}) {
        return [&, script, more] {
            emptyFolder(refFolder);
            return runShell(script, QStringList{valid, out, refFolder} + more);
        };
    };
    const auto sameFolders = [&] {
        return folderFingerprints(oursFolder) == folderFingerprints(refFolder);
    };
    const auto carrierGreps = [](const QList<QRegExp> &patterns) {
        QString script;
        for (int i = 0; i < patterns.size(); ++i)
            script += QStringLiteral("grep -xE '%1' \"$1\" > \"$3/c%2\"; ")
                          .arg(patterns.at(i).pattern())
                          .arg(i);
        return script;
    };

    const std::vector<Operation> operations = {
        {"sort", oursModel([&] { return processModel(imported, NumberProcessSort, false); }),
         refScript(QStringLiteral("sort \"$1\" > \"$2\"")), sameAsOut},
        {"de-duplicate",
         oursModel([&] { return processModel(imported, NumberProcessRemoveDuplicate, false); }),
         refScript(QStringLiteral("sort -u \"$1\" > \"$2\"")), sameAsOut},
        {"shuffle", oursModel([&] { return shuffled(imported); }),
         refScript(QStringLiteral("shuf \"$1\" > \"$2\"")), sameAsOut},
        {"black-list", oursModel([&] { return withoutBlackList(imported, blackModel); }),
         refScript(QStringLiteral("grep -vxFf \"$4\" \"$1\" > \"$2\""), {black}),
         sameAsOut},
        {"move-carrier", oursModel([&] { return moved(imported, {mobile}); }),
         refScript(QStringLiteral("grep -xE '%1' \"$1\" > \"$2\"").arg(mobile)), sameAsOut},
        {"move-value", oursModel([&] { return moved(imported, {value}); }),
         refScript(QStringLiteral("grep -xP '%1' \"$1\" > \"$2\"").arg(value)), sameAsOut},
        {"move-combination", oursModel([&] { return moved(imported, {mobile, triple}); }),
         refScript(QStringLiteral("grep -xE '%1' \"$1\" | grep -xP '%2' > \"$2\"")
                       .arg(mobile, triple)),
         sameAsOut},
        {"generate", oursModel([&] {
             QStringList segments;
             for (int segment = 1380000; segment < 1381000; ++segment)
                 segments.append(QString::number(segment));
             return created(segments);
         }),
         refScript(QStringLiteral("seq 13800000000 13809999999 > \"$2\"")), sameAsOut},
        {"export-all", oursExport(NumberExportAll),
         refScript(QStringLiteral("sed 's/$/\\r/' \"$1\" > \"$3/all\"")), sameFolders},
        {"export-batch", oursExport(NumberExportByBatch),
         refScript(QStringLiteral("split -l 100000 \"$1\" \"$3/b\"")), sameFolders},
        {"export-carrier", oursExport(NumberExportByCorp),
         refScript(carrierGreps({NumberReg::getCMCCReg(), NumberReg::getCTCCReg(),
                                 NumberReg::getCUTCReg(), NumberReg::getXNTCReg()})),
         sameFolders},
        {"export-segment", oursExport(NumberExportBySegment),
         refScript(QStringLiteral("awk '{ print > (\"'\"$3\"'/p\" substr($0, 1, 3)) }' \"$1\"")),
         sameFolders},
        {"export-occurrence", oursExport(NumberExportByDuplicate),
         refScript(QStringLiteral(
             "sort \"$1\" | uniq -c | awk '{ print $2 > (\"'\"$3\"'/d\" $1) }'")),
         sameFolders},
    };
    for (const Operation &operation : operations)
        runOperation(prefix, operation, runs);
    if (haveCities) {
        runOperation(prefix,
                     {"export-region", oursExport(NumberExportByRegion),
                      refScript(QStringLiteral("awk 'NR == FNR { city[$1] = $2; next } "
                                               "{ print > (\"'\"$3\"'/r\" city[substr($0, 1, 7)]) }' "
                                               "\"$4\" \"$1\""),
                                {cities}),
                      sameFolders},
                     runs);
    } else {
        std::printf("%sop export-region: no segment database here\n", prefix);
    }
    delete blackModel;
    delete imported;

    // The comparison's peak is that of its own two lists and work: the list imported for the
    // other operations is released first (on a pool thread, which ends before), as a list the
    // workbench may show beside the dialog is not the comparison's.
    QThreadPool::globalInstance()->waitForDone();
    const Operation compare{"compare",
         [&] {
             emptyFolder(oursFolder);
             // The dialog imports both files first; only the comparison is timed.
             QList<NumberListModel *> models{importFile(first), importFile(second)};
             FileCompare worker({first, second}, FileCompareIntoThreeFiles);
             worker.setModel(models);
             worker.setExportDir(oursFolder);
             const qint64 ms
                 = timedOperation([&] { runUntil(worker, &FileCompare::fileCompared); });
             qDeleteAll(models);
             return ms;
         },
         [&] {
             emptyFolder(refFolder);
             runShell(QStringLiteral("sort -u \"$1\" > \"$3.1\"; sort -u \"$2\" > \"$3.2\""),
                      {first, second, folder + QStringLiteral("/sorted")});
             return runShell(QStringLiteral("comm -12 \"$1\" \"$2\" > \"$3/i\"; "
                                            "comm -23 \"$1\" \"$2\" > \"$3/a\"; "
                                            "comm -13 \"$1\" \"$2\" > \"$3/b\""),
                             {folder + QStringLiteral("/sorted.1"),
                              folder + QStringLiteral("/sorted.2"), refFolder});
         },
         sameFolders};
    runOperation(prefix, compare, runs);
}

// Import, de-duplicate and write against sort -u, then the join in heap order.
void runWholePath(const QString &input, const QString &folder, const char *prefix, bool pinned, int kRuns)
{
    const QString output = folder + QStringLiteral("/sorted.txt");
    const QString sorted = folder + QStringLiteral("/sort-u.txt");
    const QString oracle = folder + QStringLiteral("/grep-sort-u.txt");
    QElapsedTimer timer;
    QVector<Timings> runs;
    for (int run = 0; run < kRuns; ++run) {
        std::printf("-- run %d\n", run + 1);
        runs.append(runPath(input, output));
    }
    const QStringList sortOptions =
        pinned ? QStringList{QStringLiteral("--parallel=2")} : QStringList();
    QVector<qint64> sortMs;
    double sortPeakMb = 0;
    for (int run = 0; run < kRuns; ++run)
        sortMs.append(runSort(input, sorted, sortOptions, &sortPeakMb));

    const auto field = [&runs](qint64 Timings::*member) {
        QVector<qint64> values;
        for (const Timings &t : qAsConst(runs))
            values.append(t.*member);
        return median(values);
    };
    double peakMb = 0;
    qint64 gap = 0;
    for (const Timings &t : qAsConst(runs)) {
        peakMb = qMax(peakMb, t.peakMb);
        gap = qMax(gap, t.gap);
    }
    const qint64 whole = field(&Timings::whole);
    const qint64 sortMedian = median(sortMs);
    std::printf("medians of %d: import %.3f s, de-duplicate %.3f s, write %.3f s, whole path "
                "%.3f s; sort -u %.3f s\n",
                kRuns, field(&Timings::import) / 1000.0, field(&Timings::process) / 1000.0,
                field(&Timings::write) / 1000.0, whole / 1000.0, sortMedian / 1000.0);
    std::printf("ratio whole path / sort -u (medians): %.2f; peak memory %.1f MB; longest gap "
                "between events on the caller's thread %lld ms\n",
                double(whole) / qMax<qint64>(sortMedian, 1), peakMb, gap);

    // The join in the heap sort's exact order, which the types that keep a segment's order
    // (black list, clear non-mobile, the plain join) run.
    NumberListModel *imported = importFile(input);
    QVector<qint64> joinMs;
    for (int run = 0; run < kRuns; ++run) {
        g_workerTimings.clear();
        g_gaps->reset();
        timer.restart();
        delete processModel(imported, NumberProcessOutOrder, false);
        joinMs.append(timer.elapsed());
        report("join in heap order (type 3)", joinMs.last(), g_workerTimings.join(QStringLiteral(" ms, ")) + QStringLiteral(" ms"));
    }
    delete imported;
    std::printf("median of %d: join in heap order %.3f s\n", kRuns, median(joinMs) / 1000.0);

    const int grepExit = runInCLocale(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("grep -E '^1[3-9][0-9]{9}\r?$' \"$1\" | sort -u > \"$2\""),
         QStringLiteral("sh"), input, oracle});
    const bool same = grepExit == 0 && sameContent(output, oracle);
    std::printf("result equals grep's valid lines, de-duplicated: %s\n", same ? "yes" : "no");
    std::printf("peak memory of each cycle:");
    for (const Timings &t : qAsConst(runs))
        std::printf(" %.1f MB", t.peakMb);
    std::printf(" (last / first %.3f)\n", runs.last().peakMb / qMax(runs.first().peakMb, 1.0));
    printOp(prefix, "whole-path", whole, sortMedian, peakMb, gap, same);
}

} // namespace

int main(int argc, char *argv[])
{
    // As the client does: its lists are measured as they live there.
    HugePages::restartWithHugePages(argv);
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        usage(stdout);
        return 0;
    }
    const bool pinned = arguments.removeAll(QStringLiteral("--pinned")) > 0;
    const bool wholeMachineOnly = arguments.removeAll(QStringLiteral("--no-pinned")) > 0;
    for (int i = arguments.size() - 1; i > 0; --i) {
        if (arguments.at(i).startsWith(QLatin1String("--only="))) {
            g_only = arguments.takeAt(i).mid(7).split(QLatin1Char(','), Qt::SkipEmptyParts);
        }
    }
    for (const QString &name : qAsConst(g_only)) {
        if (!operationNames().contains(name)) {
            std::fprintf(stderr, "No operation is named \"%s\".\n", qPrintable(name));
            usage(stderr);
            return 2;
        }
    }
    const int count = arguments.size() > 1 ? arguments.at(1).toInt() : 10000000;
    QTemporaryDir temporary;
    const QString folder = arguments.size() > 2 ? arguments.at(2) : temporary.path();
    const QString input = folder + QStringLiteral("/numbers.txt");
    qInstallMessageHandler(keepWorkerTimings);
    GapMeter gaps;
    g_gaps = &gaps;
    constexpr int kRuns = 3;

    QElapsedTimer timer;
    if (!pinned) {
        resetPeakMemory();
        timer.start();
        const qint64 distinct = generate(input, count);
        report("generate (not compared)", timer.elapsed(),
               QStringLiteral("%1 numbers (%2 distinct) and noise lines").arg(count).arg(distinct));
    }
    cpu_set_t processors;
    CPU_ZERO(&processors);
    sched_getaffinity(0, sizeof processors, &processors);
    std::printf("\n== %s, %d processors available to this process\n",
                pinned ? "pinned to two processors" : "whole machine", CPU_COUNT(&processors));

    const char *prefix = pinned ? "pinned " : "";
    if (selected("whole-path"))
        runWholePath(input, folder, prefix, pinned, kRuns);

    runOperations(input, folder, prefix, kRuns);

    if (!pinned && !wholeMachineOnly) {
        QProcess twoCores;
        twoCores.setProcessChannelMode(QProcess::ForwardedChannels);
        twoCores.start(QStringLiteral("taskset"),
                       {QStringLiteral("-c"), QStringLiteral("0,1"), app.applicationFilePath(),
                        QString::number(count), folder, QStringLiteral("--pinned"),
                        QStringLiteral("--only=") + g_only.join(QLatin1Char(','))});
        twoCores.waitForFinished(-1);
    }
    return 0;
}
