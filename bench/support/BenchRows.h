#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QVector>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

// Rows of a benchmark of a reader of outside input, each run in a process of its own so that
// its peak resident memory is its own. Started without arguments, the program starts itself
// once per row and input size and prints one line each: the row, the input's size, the time
// the reader took, the peak memory of the process and, of that, what the input alone took
// before the reader ran. Started with a row's name and a size, it runs that row alone.
namespace BenchRows {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

// What one run of a row gives: its input's size in bytes, how long the reader took, and a word
// on what it read (a count, read or refused).
struct Outcome
{
    qint64 inputBytes = 0;
    qint64 ms = 0;
    QString what;
};

struct Row
{
    QString name;
    // Sizes the row runs at: input bytes, or a count of items where the row says so.
    QVector<qint64> sizes;
    // Builds the input of that size, notes the memory it takes (inputReady) and reads it.
    std::function<Outcome(qint64 size)> run;
};

inline long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The processor time of the process so far (user and system), in ms.
inline qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// The peak once the input is made, before the reader runs: what the input alone takes.
inline long &inputPeakKiB()
{
    static long peak = 0;
    return peak;
}

// The processor time the reader took, which other work on the machine changes less than its
// time.
inline qint64 &readerCpuMs()
{
    static qint64 ms = 0;
    return ms;
}

// Call once the input is ready; times read() and returns its time in ms.
template<typename Read>
qint64 timeReader(Read read)
{
    inputPeakKiB() = peakKiB();
    const qint64 cpuBefore = cpuMs();
    QElapsedTimer timer;
    timer.start();
    read();
    const qint64 ms = timer.elapsed();
    readerCpuMs() = cpuMs() - cpuBefore;
    return ms;
}

inline QString sizeText(qint64 bytes)
{
    if (bytes >= MiB)
        return QString::number(double(bytes) / MiB, 'f', 1) + QStringLiteral(" MiB");
    return QString::number(double(bytes) / KiB, 'f', 1) + QStringLiteral(" KiB");
}

inline int runChild(const QVector<Row> &rows, const QString &name, qint64 size)
{
    for (const Row &row : rows) {
        if (row.name != name)
            continue;
        const Outcome outcome = row.run(size);
        std::printf("%-44s %11s %7lld ms (processor %7lld ms)  peak %5ld MiB (input %4ld MiB)  %s\n",
                    qPrintable(row.name + QStringLiteral(" ") + QString::number(size)),
                    qPrintable(sizeText(outcome.inputBytes)), outcome.ms, readerCpuMs(),
                    peakKiB() / 1024, inputPeakKiB() / 1024, qPrintable(outcome.what));
        return 0;
    }
    std::printf("no row %s\n", qPrintable(name));
    return 2;
}

// The benchmark's main: every row in children (those whose name holds the one argument, when
// given), or the row and size that two arguments name.
inline int run(const QVector<Row> &rows)
{
    QCoreApplication *app = QCoreApplication::instance();
    const QStringList arguments = app->arguments();
    if (arguments.size() == 3 && arguments.at(2).toLongLong() > 0)
        return runChild(rows, arguments.at(1), arguments.at(2).toLongLong());
    const QString filter = arguments.size() == 2 ? arguments.at(1) : QString();
    for (const Row &row : rows) {
        if (!row.name.contains(filter))
            continue;
        for (const qint64 size : row.sizes) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(app->applicationFilePath(), {row.name, QString::number(size)});
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                std::printf("%s %lld: failed\n", qPrintable(row.name), size);
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace BenchRows
