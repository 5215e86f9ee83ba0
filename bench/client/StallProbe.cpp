// Loaded into the built client (LD_PRELOAD) by hostile-client.sh: measures how long the
// window's thread leaves its event loop. A 20 ms timer of that thread notes each gap between
// two of its turns longer than 500 ms as a line "<start, ms since the epoch> <gap in ms>" in
// the file that KOV_STALL_FILE names, written as the gap ends.

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <memory>

namespace {

constexpr int IntervalMs = 20;
constexpr qint64 NotedMs = 500;

void startProbe()
{
    const QString path = QString::fromLocal8Bit(qgetenv("KOV_STALL_FILE"));
    if (path.isEmpty())
        return;
    auto *ticks = new QTimer(QCoreApplication::instance());
    const auto gap = std::make_shared<QElapsedTimer>();
    ticks->setTimerType(Qt::PreciseTimer);
    ticks->setInterval(IntervalMs);
    QObject::connect(ticks, &QTimer::timeout, ticks, [path, gap] {
        const qint64 ms = gap->restart();
        if (ms <= NotedMs)
            return;
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch() - ms) + ' ' + QByteArray::number(ms) + '\n');
    });
    gap->start();
    ticks->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
