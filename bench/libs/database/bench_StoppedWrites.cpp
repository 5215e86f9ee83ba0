// Large writes stopped at a random moment, as the window stops them when it closes: the
// segment installation of every segment of the plan (700,000) over as many, as the segment
// update's dialog closes (its worker asked to stop, then waited for), and a quick-check pass of
// 300,000 new records, as a sign-off stops the sync ("pass": the records stored; "pass-reply": the
// service's answer text read into them first, as the sync does). Each run prints how long the window waited
// for the worker from its stop, whether what is stored is whole (one whole set of segments with
// its totals and version; records each as the list gave it), and whether the next installation
// or pass, not stopped, completes.
//   ./bench/bench_database_StoppedWrites install|pass|pass-reply [runs] [seed]
// The stop is QThread::requestInterruption() and the wait KOVDataBase::waitFor(), as the
// segment update's abort() and a page's stopService() do: the builds before have both, so the
// same source times them.

#include <DbTestFixture.h>
#include <GbkTestFile.h>
#include <QuickCheckList.h>

#include <database/DbOperation_p.h>
#include <database/KOVDataBase.h>
#include <database/ShkjDB.h>
#include <vorn-client/RespGetShkjInfo.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int PlanSegments = 700000;
constexpr int Records = 300000;
const QString User = QStringLiteral("me");

qlonglong number(const QString &sql, const QVariantList &values = {})
{
    DbOperation op;
    return op.number(sql, values);
}

// Every segment of the plan in the city named after version.
void writePlan(const QString &file, const QString &version)
{
    QStringList lines;
    lines.reserve(PlanSegments);
    for (int segment = 1300000; segment < 1300000 + PlanSegments; ++segment)
        lines << QStringLiteral("%1,广东,深圳%2,0755").arg(segment).arg(version);
    GbkTestFile::write(file, lines, QStringLiteral("\r\n"));
}

// Whether the installed set is one version's whole: its rows, their totals and its version.
QString installedSet()
{
    const QString version = KOVDataBase::getSegVersion();
    const qlonglong rows = number(QStringLiteral("select count(*) from num.mseg"));
    const qlonglong ofVersion =
        number(QStringLiteral("select count(*) from num.mseg where city = ?"), {QStringLiteral("深圳") + version});
    const qlonglong total = number(QStringLiteral("select sum(total) from num.city"));
    const bool whole = rows == PlanSegments && ofVersion == rows && total == rows;
    return QStringLiteral("version %1, %2 rows, %3 of it, totals %4 (%5)")
        .arg(version)
        .arg(rows)
        .arg(ofVersion)
        .arg(total)
        .arg(whole ? QStringLiteral("whole") : QStringLiteral("NOT WHOLE"));
}

// The stored records, and how many of them are as the list gave them.
QString storedRecords(bool &whole)
{
    const qlonglong rows = number(QStringLiteral("select count(*) from user.SHXZ_SHKJ"));
    const qlonglong asListed = number(QStringLiteral(
        "select count(*) from user.SHXZ_SHKJ where QUERY_CODE = 'Q' || LTF_ID and memo = '备注' || LTF_ID "
        "and DETAIL = '文件：' || LTF_ID || '.txt' || char(13, 10) || '号码：1000' and HMZS = 1000 "
        "and LTF_LIST = '1000,700,300' and FINISH_TIME = '2026-12-12 10:01:05'"));
    whole = asListed == rows;
    return QStringLiteral("%1 records, %2 as listed").arg(rows).arg(asListed);
}

// Runs work on a thread of its own; when stopAfterMs >= 0, asks the thread to stop after that
// long and waits for it as the window does, giving the wait in stoppedMs.
qint64 run(const std::function<void()> &work, qint64 stopAfterMs, qint64 &stoppedMs)
{
    std::atomic<qint64> workMs{-1};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QElapsedTimer timer;
        timer.start();
        work();
        workMs = timer.elapsed();
    }));
    worker->start();
    stoppedMs = -1;
    if (stopAfterMs >= 0 && !worker->wait(QDeadlineTimer(stopAfterMs))) {
        QElapsedTimer timer;
        timer.start();
        worker->requestInterruption();
        KOVDataBase::waitFor(worker.get());
        stoppedMs = timer.elapsed();
    }
    worker->wait();
    return workMs.load();
}

// The quick-check service's answer of count records, those of QuickCheckList::reply.
QString replyText(int count)
{
    QString rs;
    rs.reserve(count * 300);
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("L%1").arg(i);
        rs += QStringLiteral("%1{\"uqrycode\":\"Q%2\",\"detail\":\"文件：%2.txt\\r\\n号码：1000\",\"hmzs\":\"1000\","
                             "\"ltf_tj\":\"实号|未知|实号:300个\",\"ltf_list\":\"1000,700,300\","
                             "\"forecast_tj\":\"空号:100|停机:50|关机:50|实号:800|x\",\"forecast_list\":\"100,50,50,800\","
                             "\"inserttime\":\"2026-12-12 10:00:00\",\"finishtime\":\"2026-12-12 10:01:05\","
                             "\"dealstatus\":\"%3\",\"ltfid\":\"%2\",\"memo\":\"备注%2\"}")
                  .arg(i == 0 ? QString() : QStringLiteral(","), id, i % 2 ? QStringLiteral("2") : QStringLiteral("3"));
    }
    return QStringLiteral("{\"rtnCode\":1,\"rtnMemo\":\"成功\",\"rsCount\":%1,\"rs\":[%2]}").arg(count).arg(rs);
}

double loadAverage()
{
    double load = 0;
    if (FILE *file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = 0;
        std::fclose(file);
    }
    return load;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString row = args.value(0);
    if (row != QLatin1String("install") && row != QLatin1String("pass") && row != QLatin1String("pass-reply")) {
        std::printf("usage: bench_database_StoppedWrites install|pass|pass-reply [runs] [seed]\n");
        return 2;
    }
    const int runs = args.value(1, QStringLiteral("10")).toInt();
    QRandomGenerator random(args.value(2, QStringLiteral("7")).toUInt());
    DbTestFixture fixture;
    if (!fixture.isOpen()) {
        std::printf("cannot open the databases\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString fileA = dir.filePath(QStringLiteral("A.csv"));
    const QString fileB = dir.filePath(QStringLiteral("B.csv"));
    QMultiMap<QString, QString> list;
    QString text;
    std::function<void(int)> write;
    std::function<QString(bool &)> check;
    std::function<void()> before;
    if (row == QLatin1String("install")) {
        writePlan(fileA, QStringLiteral("A"));
        writePlan(fileB, QStringLiteral("B"));
        if (!KOVDataBase::updateBaseSegInfo(QStringLiteral("A"), fileA))
            std::printf("version A was not installed\n");
        // Each run installs the other version over the one installed; a stopped install installs
        // nothing, which the check after it reads from the tables.
        write = [&](int) {
            const bool a = KOVDataBase::getSegVersion() == QLatin1String("B");
            (void)KOVDataBase::updateBaseSegInfo(a ? QStringLiteral("A") : QStringLiteral("B"), a ? fileA : fileB);
        };
        check = [](bool &whole) {
            const QString set = installedSet();
            whole = set.endsWith(QLatin1String("(whole)"));
            return set;
        };
        before = [] {};
    } else if (row == QLatin1String("pass")) {
        list = QuickCheckList::reply(Records);
        // A stopped pass stores what it committed and says it did not store the rest.
        write = [&](int) { (void)ShkjDB::updateShkjCheckInfos(list, User); };
        check = storedRecords;
        before = [] {
            if (!DbOperation::writeWhole(QStringLiteral("user.SHXZ_SHKJ"), [](DbOperation &op) {
                    return op.exec(QStringLiteral("delete from user.SHXZ_SHKJ"));
                }))
                std::printf("the records were not emptied\n");
        };
    } else {
        text = replyText(Records);
        // As the sync: a reply that does not read (its read stopped) stores nothing.
        write = [&](int) {
            const vorn::RespGetShkjInfo reply(text);
            if (reply.getRtnCode() >= 0 && !QThread::currentThread()->isInterruptionRequested())
                (void)ShkjDB::updateShkjCheckInfos(reply.getRs(), User);
        };
        check = storedRecords;
        before = [] {
            if (!DbOperation::writeWhole(QStringLiteral("user.SHXZ_SHKJ"), [](DbOperation &op) {
                    return op.exec(QStringLiteral("delete from user.SHXZ_SHKJ"));
                }))
                std::printf("the records were not emptied\n");
        };
    }

    qint64 stopped = 0;
    before();
    const qint64 wholeMs = run([&] { write(0); }, -1, stopped);
    std::printf("%s not stopped: %lld ms, load %.1f\n", qPrintable(row), static_cast<long long>(wholeMs), loadAverage());
    int failed = 0;
    qint64 longest = 0;
    for (int i = 1; i <= runs; ++i) {
        before();
        // Within the first three quarters of the time a whole run took: a run may go faster.
        const qint64 stopAt = qint64(random.bounded(quint32(qMax<qint64>(1, wholeMs * 3 / 4))));
        run([&] { write(i); }, stopAt, stopped);
        bool wholeAfterStop = false;
        const QString afterStop = check(wholeAfterStop);
        qint64 notStopped = 0;
        const qint64 nextMs = run([&] { write(i); }, -1, notStopped);
        bool nextWhole = false;
        const QString afterNext = check(nextWhole);
        const bool complete = nextWhole
                              && (row == QLatin1String("install") ? number(QStringLiteral(
                                      "select count(*) from num.sqlite_master where name like 'mseg_staged_%' "
                                      "or name like 'mseg_aside_%'")) == 0
                                                                  : afterNext.startsWith(QString::number(Records) + QLatin1Char(' ')));
        const bool ok = stopped < 2000 && wholeAfterStop && complete;
        failed += ok ? 0 : 1;
        longest = std::max(longest, stopped);
        std::printf("run %d: stop at %lld ms, %s; the window waited %lld ms; stored %s; next in %lld ms: %s%s; load "
                    "%.1f\n",
                    i, static_cast<long long>(stopAt), stopped < 0 ? "ended before" : "stopped",
                    static_cast<long long>(qMax<qint64>(stopped, 0)), qPrintable(afterStop),
                    static_cast<long long>(nextMs), qPrintable(afterNext), complete ? "" : " (NOT COMPLETE)",
                    loadAverage());
    }
    std::printf("%s: %d runs, longest wait of the window %lld ms, %d failed (a wait of 2 s or more, a store not "
                "whole, a next run not complete)\n",
                qPrintable(row), runs, static_cast<long long>(longest), failed);
    return failed == 0 ? 0 : 1;
}
