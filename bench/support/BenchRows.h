#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

// Rows of a benchmark of a reader of outside input, each run in a process of its own so that
// its peak resident memory is its own. Started without arguments, the program starts itself
// once per row and input size and prints one line each: the row, the input's size, the time
// the reader took, the peak memory of the process and, of that, what the input alone took
// before the reader ran, and the memory the read added at its peak. Started with one argument,
// it runs the rows whose name holds it; with a row's name and a size, that row alone; with
// --help it lists the rows and their sizes. An argument that names no row, and a row that
// fails, end the program with a non-zero status.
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
    // Sizes the row runs at: input bytes, or a count of items where the row says so; none
    // where the input has a size of its own (run then gets 0).
    QVector<qint64> sizes;
    // Builds the input of that size, times the reader on it (timeReader) and says what it read.
    std::function<Outcome(qint64 size)> run;
};

inline long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A field of /proc/self/status, in KiB.
inline long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The resident memory of the process now, in KiB.
inline long residentKiB()
{
    return statusKiB("VmRSS:");
}

// Starts the process's peak resident memory again at what it holds now, so that the peak from
// here on is the reader's alone. Also lowers what peakKiB() gives.
inline bool restartPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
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

// What the reader added at its peak to the resident memory it started with; -1 where the peak
// could not be started again.
inline long &readerAddedKiB()
{
    static long added = 0;
    return added;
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
    const bool restarted = restartPeak();
    const long before = residentKiB();
    const qint64 cpuBefore = cpuMs();
    QElapsedTimer timer;
    timer.start();
    read();
    const qint64 ms = timer.elapsed();
    readerCpuMs() = cpuMs() - cpuBefore;
    readerAddedKiB() = restarted ? statusKiB("VmHWM:") - before : -1;
    return ms;
}

// A row of a reader of bytes: make builds the input of a size, read reads it and says what it
// made of it.
inline Row bytesRow(const QString &name, const QVector<qint64> &sizes,
                    const std::function<QByteArray(qint64 size)> &make,
                    const std::function<QString(const QByteArray &input)> &read)
{
    return {name, sizes, [make, read](qint64 size) {
                const QByteArray input = make(size);
                QString what;
                const qint64 ms = timeReader([&] { what = read(input); });
                return Outcome{input.size(), ms, what};
            }};
}

inline QString sizeText(qint64 bytes)
{
    if (bytes >= MiB)
        return QString::number(double(bytes) / MiB, 'f', 1) + QStringLiteral(" MiB");
    return QString::number(double(bytes) / KiB, 'f', 1) + QStringLiteral(" KiB");
}

// Every row's name and the sizes it runs at, one row a line.
inline void listRows(const QVector<Row> &rows, std::FILE *out)
{
    std::fprintf(out, "Rows and their sizes (input bytes, or a count of items where the row says so):\n");
    for (const Row &row : rows) {
        QStringList sizes;
        for (const qint64 size : row.sizes)
            sizes << QString::number(size);
        std::fprintf(out, "  %-62s %s\n", qPrintable(row.name),
                     sizes.isEmpty() ? "(an input of its own size)" : qPrintable(sizes.join(QStringLiteral(", "))));
    }
}

inline void usage(const QVector<Row> &rows, std::FILE *out)
{
    const QString program = QCoreApplication::applicationFilePath().section(QLatin1Char('/'), -1);
    std::fprintf(out,
                 "usage: %s                  every row at each of its sizes\n"
                 "       %s <part of a name> the rows whose name holds it\n"
                 "       %s <name> <size>    that row at that size\n"
                 "       %s --help           this list\n"
                 "Each run of a row is a process of its own; it prints one line.\n",
                 qPrintable(program), qPrintable(program), qPrintable(program), qPrintable(program));
    listRows(rows, out);
}

inline int runChild(const QVector<Row> &rows, const QString &name, qint64 size)
{
    for (const Row &row : rows) {
        if (row.name != name)
            continue;
        const Outcome outcome = row.run(size);
        // The restart lowered the kernel's peak to what the process held before the read.
        const long peak = std::max(peakKiB(), inputPeakKiB());
        const QString added = readerAddedKiB() < 0 ? QStringLiteral("?")
                                                   : QString::number(readerAddedKiB() / 1024.0, 'f', 1);
        std::printf("%-62s %11s %7lld ms (processor %7lld ms)  peak %5ld MiB (input %4ld MiB, read "
                    "added %6s MiB)  %s\n",
                    qPrintable(size > 0 ? row.name + QStringLiteral(" ") + QString::number(size) : row.name),
                    qPrintable(sizeText(outcome.inputBytes)), outcome.ms, readerCpuMs(), peak / 1024,
                    inputPeakKiB() / 1024, qPrintable(added), qPrintable(outcome.what));
        return 0;
    }
    std::fprintf(stderr, "No row is named \"%s\".\n", qPrintable(name));
    listRows(rows, stderr);
    return 2;
}

// The benchmark's main: every row in children (those whose name holds the one argument, when
// given), or the row and size that two arguments name, or the list of rows (--help). 0 when
// every row that ran succeeded; 1 when one failed; 2 when the arguments name no row.
inline int run(const QVector<Row> &rows)
{
    QCoreApplication *app = QCoreApplication::instance();
    const QStringList arguments = app->arguments();
    if (arguments.size() == 2 && (arguments.at(1) == QLatin1String("--help") || arguments.at(1) == QLatin1String("-h"))) {
        usage(rows, stdout);
        return 0;
    }
    if (arguments.size() == 3) {
        bool isSize = false;
        const qint64 childSize = arguments.at(2).toLongLong(&isSize);
        if (isSize && childSize >= 0)
            return runChild(rows, arguments.at(1), childSize);
        std::fprintf(stderr, "Not a size: \"%s\".\n", qPrintable(arguments.at(2)));
    }
    if (arguments.size() > 2) {
        usage(rows, stderr);
        return 2;
    }
    const QString filter = arguments.value(1);
    QVector<Row> chosen;
    for (const Row &row : rows) {
        if (row.name.contains(filter))
            chosen << row;
    }
    if (chosen.isEmpty()) {
        std::fprintf(stderr, "No row's name holds \"%s\".\n", qPrintable(filter));
        listRows(rows, stderr);
        return 2;
    }
    bool failed = false;
    for (const Row &row : chosen) {
        for (const qint64 size : row.sizes.isEmpty() ? QVector<qint64>{0} : row.sizes) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(app->applicationFilePath(), {row.name, QString::number(size)});
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
                std::printf("%s %lld: failed\n", qPrintable(row.name), size);
                failed = true;
            }
            std::fflush(stdout);
        }
    }
    return failed ? 1 : 0;
}

} // namespace BenchRows
