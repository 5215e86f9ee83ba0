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
// usage: numbench [N] [work folder] [--pinned]
//        (N defaults to 10000000; a temporary folder otherwise; --pinned: the two-processor
//        run, which reuses the generated file)

#include <core/ImportProxy.h>
#include <core/NumberListModel.h>
#include <core/NumberProcessorProxy.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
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
            block.clear();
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

qint64 runSort(const QString &input, const QString &sorted, const QStringList &options,
               double *peakMb)
{
    QElapsedTimer timer;
    timer.start();
    QProcess sort;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    sort.setProcessEnvironment(environment);
    sort.start(QStringLiteral("sort"),
               QStringList{QStringLiteral("-u")} + options
                   + QStringList{input, QStringLiteral("-o"), sorted});
    sort.waitForFinished(-1);
    const qint64 ms = timer.elapsed();
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    *peakMb = children.ru_maxrss / 1024.0;
    std::printf("%-26s %9.3f s   peak %8.1f MB (largest child so far)   exit %d\n",
                qPrintable(QStringLiteral("LC_ALL=C sort -u ") + options.join(QLatin1Char(' '))),
                ms / 1000.0, *peakMb, sort.exitCode());
    std::fflush(stdout);
    return ms;
}

template<typename T>
T median(QVector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const bool pinned = arguments.removeAll(QStringLiteral("--pinned")) > 0;
    const int count = arguments.size() > 1 ? arguments.at(1).toInt() : 10000000;
    QTemporaryDir temporary;
    const QString folder = arguments.size() > 2 ? arguments.at(2) : temporary.path();
    const QString input = folder + QStringLiteral("/numbers.txt");
    const QString output = folder + QStringLiteral("/sorted.txt");
    const QString sorted = folder + QStringLiteral("/sort-u.txt");
    const QString oracle = folder + QStringLiteral("/grep-sort-u.txt");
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

    QProcess grep;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    grep.setProcessEnvironment(environment);
    grep.start(QStringLiteral("sh"),
               {QStringLiteral("-c"), QStringLiteral("grep -E '^1[3-9][0-9]{9}\r?$' \"$1\" | sort -u > \"$2\""),
                QStringLiteral("sh"), input, oracle});
    grep.waitForFinished(-1);
    std::printf("result equals grep's valid lines, de-duplicated: %s\n",
                grep.exitCode() == 0 && sameContent(output, oracle) ? "yes" : "no");
    std::fflush(stdout);

    if (!pinned) {
        QProcess twoCores;
        twoCores.setProcessChannelMode(QProcess::ForwardedChannels);
        twoCores.start(QStringLiteral("taskset"),
                       {QStringLiteral("-c"), QStringLiteral("0,1"), app.applicationFilePath(),
                        QString::number(count), folder, QStringLiteral("--pinned")});
        twoCores.waitForFinished(-1);
    }
    return 0;
}
