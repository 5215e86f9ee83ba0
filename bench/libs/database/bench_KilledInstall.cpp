// Kills segment installations at random moments and checks what each left: a process of its
// own (this program again) installs a set of segments over another into a private copy of the
// databases and is killed after a random time; then the file must pass SQLite's
// integrity_check and hold one whole set (the old or the new one: its rows, its totals and its
// count as its version says), and the next installation must succeed and leave no copy and no
// table set aside. Prints how many kills came during the installation, how many found the new
// set in place, and every run that failed.
//   ./bench/bench_database_KilledInstall [runs] [segments] [seed]
// (200 runs, 100,000 segments a set and seed 1 unless given).

#include "DbTestFixture.h"
#include "GbkTestFile.h"

#include <database/KOVDataBase.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

QVariant value(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database());
    return query.exec(sql) && query.next() ? query.value(0) : QVariant();
}

// count lines of segments from first on, in regions of a hundred segments each.
QStringList setLines(int first, int count, const QString &city)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("%1,广东,%2%3,0755").arg(1300000 + first + i).arg(city).arg(i / 100);
    return lines;
}

// The child: installs the file as the version given on the databases of the folders given.
int install(const QStringList &args)
{
    QDir::setCurrent(args.value(0));
    if (!KOVDataBase::createConnection(QStringLiteral(KOV_DB_PASSWORD), args.value(1)))
        return 2;
    std::printf("started\n");
    std::fflush(stdout);
    return KOVDataBase::updateBaseSegInfo(args.value(2), args.value(3)) ? 0 : 1;
}

// What the databases hold: "" when it is one whole set of the version with the count given,
// else what is wrong.
QString checkSet(const QString &version, int count)
{
    if (value(QStringLiteral("PRAGMA num.integrity_check")).toString() != QLatin1String("ok"))
        return QStringLiteral("integrity_check: %1").arg(value(QStringLiteral("PRAGMA num.integrity_check")).toString());
    const int rows = value(QStringLiteral("select count(*) from num.mseg")).toInt();
    const int totals = value(QStringLiteral("select sum(total) from num.city")).toInt();
    const QString stored = value(QStringLiteral("select value from num.config where name='seg_count'")).toString();
    if (KOVDataBase::getSegVersion() != version || rows != count || totals != count
        || stored != QStringLiteral("%1,%2").arg(count).arg(version))
        return QStringLiteral("version %1, %2 rows, totals %3, count %4").arg(KOVDataBase::getSegVersion()).arg(rows).arg(totals).arg(stored);
    return QString();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--install"))
        return install(args.mid(1));
    const int runs = args.value(0, QStringLiteral("200")).toInt();
    const int segments = args.value(1, QStringLiteral("100000")).toInt();
    QRandomGenerator random(args.value(2, QStringLiteral("1")).toUInt());
    DbTestFixture fixture;
    if (!fixture.isOpen() || runs <= 0 || segments <= 0) {
        std::printf("usage: bench_database_KilledInstall [runs] [segments] [seed]\n");
        return 2;
    }
    QTemporaryDir dir;
    // Two sets of as many segments, taking turns; each run's version names its set.
    const QString files[] = {dir.filePath(QStringLiteral("a.csv")), dir.filePath(QStringLiteral("b.csv"))};
    GbkTestFile::write(files[0], setLines(0, segments, QStringLiteral("甲")));
    GbkTestFile::write(files[1], setLines(segments / 2, segments, QStringLiteral("乙")));
    // The delivered set is larger than half of one of these: it goes first, as no update would
    // take a set of fewer than half its segments.
    QSqlQuery clear(QSqlDatabase::database());
    if (!clear.exec(QStringLiteral("delete from num.mseg")) || !clear.exec(QStringLiteral("delete from num.config where name='seg_count'"))
        || !KOVDataBase::updateBaseSegInfo(QStringLiteral("a0"), files[0])) {
        std::printf("the first installation failed\n");
        return 1;
    }
    // A whole installation's time, from the start of its process: kills come within it.
    QElapsedTimer timer;
    timer.start();
    QProcess whole;
    whole.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--install"), fixture.programDir(), fixture.userDir(), QStringLiteral("b1"), files[1]});
    whole.waitForFinished(-1);
    const qint64 span = timer.elapsed();
    QString version = QStringLiteral("b1");
    int killed = 0;
    int installedWhenKilled = 0;
    int failures = 0;
    for (int run = 2; run < runs + 2; ++run) {
        const int set = run % 2;
        const QString next = QStringLiteral("%1%2").arg(set ? QLatin1Char('b') : QLatin1Char('a')).arg(run);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--install"), fixture.programDir(), fixture.userDir(), next, files[set]});
        child.waitForStarted(-1);
        QThread::msleep(quint32(random.bounded(int(span))));
        const bool running = child.state() == QProcess::Running;
        child.kill();
        child.waitForFinished(-1);
        killed += running ? 1 : 0;
        // The child may have ended first, or have been killed once its set was in place.
        if (KOVDataBase::getSegVersion() == next) {
            version = next;
            installedWhenKilled += running ? 1 : 0;
        }
        const QString wrong = checkSet(version, segments);
        // The next installation takes its place and leaves nothing of the killed one.
        const QString after = QStringLiteral("%1%2-after").arg(set ? QLatin1Char('a') : QLatin1Char('b')).arg(run);
        const bool installed = KOVDataBase::updateBaseSegInfo(after, files[1 - set]);
        const QString left = value(QStringLiteral("select group_concat(name) from num.sqlite_master where name like "
                                                  "'%aside%' or name like '%staged%'"))
                                 .toString();
        const QString wrongAfter = checkSet(after, segments);
        if (!wrong.isEmpty() || !installed || !left.isEmpty() || !wrongAfter.isEmpty()) {
            ++failures;
            std::printf("run %d: killed %s: %s; next installation %s, left [%s] %s\n", run, running ? "running" : "ended",
                        qPrintable(wrong), installed ? "done" : "FAILED", qPrintable(left), qPrintable(wrongAfter));
        }
        version = after;
    }
    std::printf("%d runs of %d segments (an installation %lld ms): %d killed while installing, %d of them with the "
                "new set in place; %d failed\n",
                runs, segments, static_cast<long long>(span), killed, installedWhenKilled, failures);
    return failures == 0 ? 0 : 1;
}
