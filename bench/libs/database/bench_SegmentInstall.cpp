// Installs a segment set, or a recommendation list, into a private copy of the databases on a
// thread of its own, while this thread reads the database every millisecond as the window's
// thread would, and prints how long the installation took and the reads waited:
//   ./bench/bench_database_SegmentInstall [delivered|plan|recommendations] [--other-process]
//       [--second-installer]
// delivered: every row of the generated "mseg.db", written out as a GBK base segment file,
// installed over other data. plan: every segment of the mobile numbering plan (700,000),
// installed twice, the second time timed, so that it replaces as many. recommendations: a
// recommendation list of every segment of the plan, loaded twice the same way. With
// --other-process a process of its own (this program again) reads the segments of the same
// files every millisecond meanwhile, through a connection of its own, as another program does,
// and says how many of its reads failed and how many waited 2 s or more. With --second-installer
// (segments only) a second process (this program again, as the segment setup beside the client)
// then installs the same file again over this one's, the reader going on.
// Only calls that the builds before this one have too, so that the same source times them.

#include "DbTestFixture.h"
#include "GbkTestFile.h"

#include <database/KOVDataBase.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Every 7-digit segment of the mobile prefixes, 1300000 to 1999999.
constexpr int PlanSegments = 700000;

QStringList deliveredSegments()
{
    QStringList lines;
    QSqlQuery query(QSqlDatabase::database());
    query.exec(QStringLiteral("select seg,province,city,areacode from num.mseg"));
    while (query.next()) {
        lines.append(QStringList({query.value(0).toString(), query.value(1).toString(),
                                  query.value(2).toString(), query.value(3).toString()})
                         .join(QLatin1Char(',')));
    }
    return lines;
}

// A line of each segment of the plan, its fields after the segment given by fields(segment);
// neighbouring segments share their region in runs of a hundred, as they are allotted.
QStringList planLines(const std::function<QString(int segment, const QString &region)> &fields)
{
    const QStringList regions = {QStringLiteral("广东,深圳,0755"), QStringLiteral("北京,北京,010"),
                                 QStringLiteral("内蒙古,呼和浩特,0471"), QStringLiteral("江苏,南京,025"),
                                 QStringLiteral("黑龙江,齐齐哈尔,0452")};
    QStringList lines;
    lines.reserve(PlanSegments);
    for (int segment = 1300000; segment < 1300000 + PlanSegments; ++segment)
        lines << QString::number(segment) + QLatin1Char(',') + fields(segment, regions.at(segment / 100 % regions.size()));
    return lines;
}

// The other program: reads a segment's region and the user database's tables from the
// databases of the program folder and the user folder given every millisecond, until its input
// ends, then prints its reads, how many failed (another program held a file past SQLite's wait)
// and its longest read.
int readAsAnotherProgram(const QString &programDir, const QString &userDir)
{
    QDir::setCurrent(programDir);
    if (!KOVDataBase::createConnection(QStringLiteral(KOV_DB_PASSWORD), userDir))
        return 1;
    std::unique_ptr<QThread> watch(QThread::create([] {
        char byte;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
    }));
    watch->start();
    std::printf("reading\n");
    std::fflush(stdout);
    QSqlQuery segment(QSqlDatabase::database());
    segment.prepare(QStringLiteral("select city from num.mseg where seg = ?"));
    QSqlQuery tables(QSqlDatabase::database());
    int reads = 0;
    int failed = 0;
    int longReads = 0;
    qint64 longest = 0;
    while (!watch->isFinished()) {
        QElapsedTimer read;
        read.start();
        segment.addBindValue(QString::number(1300000 + reads % 300000));
        if (!segment.exec() || !tables.exec(QStringLiteral("select count(*) from user.sqlite_master")))
            ++failed;
        segment.finish();
        tables.finish();
        const qint64 ms = read.elapsed();
        if (ms >= 1000)
            std::fprintf(stderr, "other program: a read of %lld ms from %s\n", static_cast<long long>(ms),
                         qPrintable(QTime::currentTime().addMSecs(-ms).toString(QStringLiteral("HH:mm:ss.zzz"))));
        longest = std::max(longest, ms);
        longReads += ms >= 2000 ? 1 : 0;
        ++reads;
        QThread::msleep(1);
    }
    std::printf("other program: %d reads, %d failed, longest %lld ms, %d of 2 s or more\n", reads, failed,
                static_cast<long long>(longest), longReads);
    return 0;
}

// The second installer: installs the file as version into the databases of the program folder
// and the user folder given, and prints its time and whether it installed.
int installAsAnotherProgram(const QString &programDir, const QString &userDir, const QString &file,
                            const QString &version)
{
    QDir::setCurrent(programDir);
    if (!KOVDataBase::createConnection(QStringLiteral(KOV_DB_PASSWORD), userDir))
        return 1;
    QElapsedTimer timer;
    timer.start();
    const bool installed = KOVDataBase::updateBaseSegInfo(version, file);
    std::printf("second installer: %lld ms, %s\n", static_cast<long long>(timer.elapsed()),
                installed ? "installed" : "FAILED");
    return installed ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--read-as-other-program"))
        return readAsAnotherProgram(args.value(1), args.value(2));
    if (args.value(0) == QLatin1String("--install-as-other-program"))
        return installAsAnotherProgram(args.value(1), args.value(2), args.value(3), args.value(4));
    const QString mode = args.value(0, QStringLiteral("delivered")).startsWith(QLatin1String("--"))
                             ? QStringLiteral("delivered")
                             : args.value(0, QStringLiteral("delivered"));
    if (mode != QLatin1String("delivered") && mode != QLatin1String("plan") && mode != QLatin1String("recommendations")) {
        std::printf("usage: bench_database_SegmentInstall [delivered|plan|recommendations] [--other-process] "
                    "[--second-installer]\n");
        return 2;
    }
    DbTestFixture fixture;
    if (!fixture.isOpen()) {
        std::printf("cannot open the databases\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("service.csv"));
    QStringList lines;
    std::function<bool()> install;
    std::function<int()> installed;
    if (mode == QLatin1String("recommendations")) {
        lines = planLines([](int segment, const QString &region) {
            return region + QStringLiteral(",%1,%2,15,12,300,%3,3").arg(segment % 97).arg(segment % 89).arg(segment % 83);
        });
        install = [file] { return KOVDataBase::updateSegRecInfo(file); };
        installed = [] { return KOVDataBase::getRecSegs().size(); };
    } else {
        lines = mode == QLatin1String("plan") ? planLines([](int, const QString &region) { return region; })
                                              : deliveredSegments();
        install = [file] { return KOVDataBase::updateBaseSegInfo(QStringLiteral("bench"), file); };
        installed = [] { return KOVDataBase::getSegCount(); };
    }
    GbkTestFile::write(file, lines, QStringLiteral("\r\n"));
    if (mode == QLatin1String("delivered")) {
        // Start from other data, so that every row is really replaced.
        QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("delete from num.mseg"));
        QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("delete from num.city"));
    } else {
        // As many rows before, replaced by the timed installation.
        if (!install()) {
            std::printf("the rows before were not installed\n");
            return 1;
        }
    }

    std::unique_ptr<QProcess> other;
    if (args.contains(QStringLiteral("--other-process"))) {
        other = std::make_unique<QProcess>();
        other->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--read-as-other-program"), fixture.programDir(), fixture.userDir()});
        if (!other->waitForReadyRead(60000)) {
            std::printf("the other program did not start reading\n");
            return 1;
        }
        other->readAll();
    }

    qint64 installMs = 0;
    bool stored = false;
    std::unique_ptr<QThread> installer(QThread::create([&] {
        QElapsedTimer timer;
        timer.start();
        stored = install();
        installMs = timer.elapsed();
    }));

    QElapsedTimer sinceStart;
    sinceStart.start();
    installer->start();
    qint64 longestWait = 0;
    qint64 longestWaitAt = 0;
    int reads = 0;
    int secondLong = 0;
    while (!installer->isFinished()) {
        QElapsedTimer wait;
        wait.start();
        KOVDataBase::getSegVersion();
        const qint64 waited = wait.elapsed();
        if (waited > longestWait) {
            longestWait = waited;
            longestWaitAt = sinceStart.elapsed() - waited;
        }
        if (waited >= 1000)
            ++secondLong;
        ++reads;
        QThread::msleep(1);
    }
    installer->wait();

    // The segment setup installs the same segments again beside the client, the reader going on.
    QString secondInstaller;
    if (mode != QLatin1String("recommendations") && args.contains(QStringLiteral("--second-installer"))) {
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--install-as-other-program"), fixture.programDir(), fixture.userDir(), file,
                      QStringLiteral("second")});
        second.waitForFinished(-1);
        secondInstaller = QString::fromLocal8Bit(second.readAllStandardOutput());
    }

    const int count = installed();
    std::printf("%s: lines in file %d, installed %d (%s)\n", qPrintable(mode), int(lines.size()), count,
                count == lines.size() ? "all" : "MISSING");
    std::printf("installation: %lld ms%s\n", static_cast<long long>(installMs), stored ? "" : ", NOT STORED");
    std::printf("reads on this thread meanwhile: %d, longest wait %lld ms, starting at %lld ms, %d of 1 s or more\n",
                reads, static_cast<long long>(longestWait), static_cast<long long>(longestWaitAt), secondLong);
    std::printf("%s", qPrintable(secondInstaller));
    if (other) {
        other->closeWriteChannel();
        other->waitForFinished(60000);
        std::printf("%s", other->readAllStandardOutput().constData());
    }
    return count == lines.size() ? 0 : 1;
}
