// numbench: the number path at scale. Generates N numbers (about 10% repeated, with about 1%
// noise lines among them) into a number file, imports it, de-duplicates it with the processing
// worker (joining equal segments, then sorting each segment's suffixes once) and writes the
// result one number a line; runs "LC_ALL=C sort -u" on the same file for
// comparison, and checks the result against grep's valid lines.
//
// usage: numbench [N] [work folder]     (N defaults to 10000000; a temporary folder otherwise)

#include <core/ImportProxy.h>
#include <core/NumberListModel.h>
#include <core/NumberProcessorProxy.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>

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

void report(const char *phase, qint64 ms, const QString &extra = QString())
{
    std::printf("%-26s %9.3f s   peak %8.1f MB   %s\n", phase, ms / 1000.0, peakMemoryMb(),
                qPrintable(extra));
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

// Runs the processing worker the way the workbench does; its two timing lines (joining, then
// the processing step) are kept in timings.
NumberListModel *processModel(NumberListModel *source, NumberProcessType type)
{
    NumberListModel *model = nullptr;
    QEventLoop loop;
    NumberProcessorProxy processor(source);
    processor.setProcessType(type);
    QObject::connect(&processor, &NumberProcessorProxy::numberProcessed, &loop,
                     [&](NumberListModel *processed) {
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int count = arguments.size() > 1 ? arguments.at(1).toInt() : 10000000;
    QTemporaryDir temporary;
    const QString folder = arguments.size() > 2 ? arguments.at(2) : temporary.path();
    const QString input = folder + QStringLiteral("/numbers.txt");
    const QString output = folder + QStringLiteral("/sorted.txt");
    const QString sorted = folder + QStringLiteral("/sort-u.txt");
    const QString oracle = folder + QStringLiteral("/grep-sort-u.txt");
    qInstallMessageHandler(keepWorkerTimings);

    QElapsedTimer timer;
    resetPeakMemory();
    timer.start();
    const qint64 distinct = generate(input, count);
    report("generate (not compared)", timer.elapsed(),
           QStringLiteral("%1 numbers (%2 distinct) and noise lines").arg(count).arg(distinct));

    QElapsedTimer total;
    total.start();
    resetPeakMemory();
    timer.restart();
    NumberListModel *model = importFile(input);
    const qint64 importMs = timer.elapsed();
    report("import (type 1)", importMs,
           QStringLiteral("%1 numbers, %2 entries, %3 M numbers/s")
               .arg(model->getCount())
               .arg(model->getSegments().size())
               .arg(model->getCount() / 1e3 / qMax<qint64>(importMs, 1), 0, 'f', 2));

    resetPeakMemory();
    timer.restart();
    NumberListModel *unique = processModel(model, NumberProcessRemoveDuplicate);
    const qint64 processMs = timer.elapsed();
    delete model;
    report("de-duplicate (worker)", processMs,
           QStringLiteral("%1 numbers, %2 segments; %3")
               .arg(unique->getCount())
               .arg(unique->getSegments().size())
               .arg(g_workerTimings.join(QStringLiteral(" ms, ")) + QStringLiteral(" ms")));

    resetPeakMemory();
    timer.restart();
    const qint64 written = writeNumbers(output, unique->getSegments(), unique->getNumbers());
    delete unique;
    report("write", timer.elapsed(), QStringLiteral("%1 numbers").arg(written));
    const qint64 oursMs = total.elapsed();
    report("whole path", oursMs);

    timer.restart();
    QProcess sort;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    sort.setProcessEnvironment(environment);
    sort.start(QStringLiteral("sort"), {QStringLiteral("-u"), input, QStringLiteral("-o"), sorted});
    sort.waitForFinished(-1);
    const qint64 sortMs = timer.elapsed();
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%-26s %9.3f s   peak %8.1f MB   exit %d\n", "LC_ALL=C sort -u", sortMs / 1000.0,
                children.ru_maxrss / 1024.0, sort.exitCode());
    std::printf("ratio whole path / sort -u: %.2f\n", double(oursMs) / qMax<qint64>(sortMs, 1));

    QProcess grep;
    grep.setProcessEnvironment(environment);
    grep.start(QStringLiteral("sh"),
               {QStringLiteral("-c"), QStringLiteral("grep -E '^1[3-9][0-9]{9}\r?$' \"$1\" | sort -u > \"$2\""),
                QStringLiteral("sh"), input, oracle});
    grep.waitForFinished(-1);
    std::printf("result equals grep's valid lines, de-duplicated: %s\n",
                grep.exitCode() == 0 && sameContent(output, oracle) ? "yes" : "no");
    return 0;
}
