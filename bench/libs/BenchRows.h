#pragma once

// Runs the rows of a reader's benchmark, each in a child process of its own so that every
// row's memory is its own. Without arguments the program runs every row; with a text, the
// rows whose name holds it. A row builds its input first, then reads it on the clock; its
// line gives the input's size, the time of the read and the memory the read added at its peak
// (the peak resident memory, reset after the input was built, less the resident memory before
// the read), and what the reader made of the input.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QVector>

#include <cstdio>
#include <functional>

struct BenchRow
{
    QString name;
    std::function<QByteArray()> input;
    // What the reader made of the input: "read", "refused: …", a figure.
    std::function<QString(const QByteArray &)> read;
};

namespace BenchRows {

// A field of /proc/self/status, in KiB.
inline long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The resident memory of the process now, in KiB.
inline long residentKiB()
{
    return statusKiB("VmRSS:");
}

inline void runRow(const BenchRow &row)
{
    const QByteArray input = row.input();
    // The peak so far was the building of the input; from here on it is the read's.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const long before = residentKiB();
    QElapsedTimer timer;
    timer.start();
    const QString outcome = row.read(input);
    const qint64 ms = timer.elapsed();
    const long peak = statusKiB("VmHWM:");
    std::printf("%-64s %9.2f MB %8lld ms %8.1f MiB  %s\n", qPrintable(row.name), input.size() / 1e6,
                ms, (peak - before) / 1024.0, qPrintable(outcome));
    std::fflush(stdout);
}

inline int run(int argc, char *argv[], const QVector<BenchRow> &rows)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--row")) {
        runRow(rows.at(arguments.at(2).toInt()));
        return 0;
    }
    const QString filter = arguments.value(1);
    std::printf("%-64s %12s %11s %12s  %s\n", "row", "input", "time", "added peak", "outcome");
    std::fflush(stdout);
    for (int i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).name.contains(filter))
            continue;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(app.applicationFilePath(), {QStringLiteral("--row"), QString::number(i)});
        child.waitForFinished(-1);
    }
    return 0;
}

} // namespace BenchRows
