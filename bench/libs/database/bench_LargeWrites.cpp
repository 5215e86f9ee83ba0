// The sync's large writes into a private copy of the databases, each in a process of its own:
// a prune of a heavy user's finished tasks none of which is listed any more (prune: the list
// empty; prune-listed: a list of one task not stored), a pass of a list of that many new tasks,
// an unconditioned DELETE of that many rows, the segment installation (segments: the delivered
// set; segments-plan: every segment of the numbering plan, 700,000), a quick-check pass of a
// list of that many new records, a quick-check pass of that many stored records of which one
// changed, and a number-check pass of that many new batches.
// The write runs on a thread of its own, as the sync's does; with --window this thread reads a
// result's cached path (the segments' version for segments) every 200 ms, or every
// --window-every ms, meanwhile, as the window does, and notes how long each read waited. Work
// in the background beside it, on a thread of its own: --list-reader reads the written list
// whole again and again (as a finished tab refreshes), --small-reader makes a small read every
// millisecond.
// Another program beside it, a process of its own (this program again, AnotherProgram.h):
// --hold write|read holds the written file's write lock (an open write transaction with a row
// written in it) or a read, from --hold-after ms (1000) after the write began, for --hold-for s
// (0: until the write ends); --reader-open reads the file every millisecond from then on until
// the write ends, its statement left open between two reads; --third-reader reads the same file
// every millisecond from yet another process and says how many of its reads failed and how long
// the longest waited. A write still running 180 s after another program began is asked to
// stop, as the window stops it, and the row says so.
//   ./bench/bench_database_LargeWrites prune|prune-listed|pass|delete|segments|segments-plan|quick|quick-one|numcheck
//       [--window] [--window-every ms] [--list-reader] [--small-reader]
//       [--hold write|read] [--hold-after ms] [--hold-for s] [--reader-open] [--third-reader]
// Only calls that the builds before this one have too, so that the same source times them.

#include <AnotherProgram.h>
#include <DbTestFixture.h>
#include <GbkTestFile.h>
#include <QuickCheckList.h>

#include <database/DbOperation_p.h>
#include <database/KOVDataBase.h>
#include <database/ShkjDB.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// A heavy user's finished tasks.
const int Tasks = 300000;
const QString User = QStringLiteral("me");
const QString Client = QStringLiteral("client");

qlonglong storedTasks()
{
    DbOperation op;
    return op.number(QStringLiteral("select count(*) from user.wool_check_finished"));
}

// Stores Tasks finished tasks of the user in one transaction, as a row-by-row fill would not.
void fillTasks()
{
    const bool filled = DbOperation::writeWhole(QStringLiteral("user.wool_check_finished"), [](DbOperation &op) {
        return op.execBatch(QStringLiteral("insert into user.wool_check_finished(TASKID, USERCODE, ORIGFILENAME, HMZS, "
                                           "MEMO, ISDELIVER) values (?, ?, ?, 100, ?, '0')"),
                            Tasks, [](int first, int count) {
                                QVariantList ids, users, names, memos;
                                for (int i = first; i < first + count; ++i) {
                                    ids << QString::number(10000000 + i);
                                    users << User;
                                    names << QStringLiteral("numbers-%1.txt").arg(i);
                                    memos << QStringLiteral("memo of task %1").arg(i);
                                }
                                return QList<QVariantList>{ids, users, names, memos};
                            });
    });
    if (!filled)
        std::printf("the tasks were not stored\n");
}

// The service's list of Tasks new finished tasks, as its reply gives it.
QMultiMap<QString, QString> newTasks()
{
    const char *const keys[] = {"taskid",   "pnumfiletype", "origfilename", "hmzs",     "zcsl",     "ycsl",
                                "wzsl",     "feecount",     "createtime",   "finishtime", "state",  "statestr",
                                "duefee",   "settlefee",    "giftfee",      "memo",     "isdeliver", "delivertime"};
    QMultiMap<QString, QString> rows;
    for (int i = Tasks - 1; i >= 0; --i) {
        const QString id = QString::number(20000000 + i);
        for (const char *key : keys) {
            const QString name = QLatin1String(key);
            QString value = QStringLiteral("7");
            if (name == QLatin1String("taskid"))
                value = id;
            else if (name.endsWith(QLatin1String("time")))
                value = QStringLiteral("2026-12-01 10:00:00");
            else if (name == QLatin1String("origfilename") || name == QLatin1String("memo"))
                value = name + QLatin1Char('-') + id;
            else if (name == QLatin1String("isdeliver"))
                value = QStringLiteral("0");
            rows.insert(name, value);
        }
    }
    return rows;
}

// The number-check service's list of Tasks new finished batches, as its reply gives it.
QMultiMap<QString, QString> newBatches()
{
    const char *const keys[] = {"batchid",    "batchtype", "detail",      "resulttj",  "submittime",
                                "finishtime", "settlefee", "giftfee",     "numcount",  "dlcount",
                                "finishcount", "optstatus", "ispass",     "isdeliver", "delivertime"};
    QMultiMap<QString, QString> rows;
    for (int i = Tasks - 1; i >= 0; --i) {
        const QString id = QString::number(30000000 + i);
        for (const char *key : keys) {
            const QString name = QLatin1String(key);
            QString value = QStringLiteral("1");
            if (name == QLatin1String("batchid"))
                value = id;
            else if (name.endsWith(QLatin1String("time")))
                value = QStringLiteral("2026-12-01 10:00:00");
            else if (name == QLatin1String("detail") || name == QLatin1String("resulttj"))
                value = name + QLatin1Char('-') + id;
            else if (name == QLatin1String("isdeliver"))
                value = QStringLiteral("0");
            rows.insert(name, value);
        }
    }
    return rows;
}

QStringList deliveredSegments()
{
    QStringList lines;
    DbOperation op;
    op.exec(QStringLiteral("select seg, province, city, areacode from num.mseg"));
    while (op.query().next()) {
        lines << QStringList{op.query().value(0).toString(), op.query().value(1).toString(),
                             op.query().value(2).toString(), op.query().value(3).toString()}
                     .join(QLatin1Char(','));
    }
    return lines;
}

// A line of each segment of the mobile numbering plan, 1300000 to 1999999; neighbouring
// segments share their region in runs of a hundred, as they are allotted.
QStringList planSegments()
{
    const QStringList regions = {QStringLiteral("广东,深圳,0755"), QStringLiteral("北京,北京,010"),
                                 QStringLiteral("内蒙古,呼和浩特,0471"), QStringLiteral("江苏,南京,025"),
                                 QStringLiteral("黑龙江,齐齐哈尔,0452")};
    QStringList lines;
    for (int segment = 1300000; segment < 2000000; ++segment)
        lines << QString::number(segment) + QLatin1Char(',') + regions.at(segment / 100 % regions.size());
    return lines;
}

struct Waits
{
    QVector<qint64> ms;

    void print() const
    {
        if (ms.isEmpty()) {
            std::printf("  window: no read\n");
            return;
        }
        QVector<qint64> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const qint64 p99 = sorted.at(qMin(sorted.size() - 1, int(sorted.size() * 0.99)));
        const auto over = [&](qint64 bound) { return std::count_if(sorted.cbegin(), sorted.cend(), [&](qint64 w) { return w >= bound; }); };
        std::printf("  window: %d reads, 99th percentile %lld ms, longest %lld ms, >= 100 ms: %d, >= 1 s: %d\n",
                    int(sorted.size()), static_cast<long long>(p99), static_cast<long long>(sorted.last()),
                    int(over(100)), int(over(1000)));
    }
};

// Work in the background beside a write, on a thread of its own until the write has ended: a
// read of a whole list again and again, or a small read every millisecond.
class Beside
{
public:
    Beside(const std::function<void()> &read, int pauseMs)
        : m_thread(QThread::create([this, read, pauseMs] {
            while (!m_stop.load()) {
                read();
                ++m_reads;
                if (pauseMs > 0)
                    QThread::msleep(quint32(pauseMs));
            }
        }))
    {
        m_thread->start();
    }
    ~Beside()
    {
        m_stop = true;
        m_thread->wait();
    }
    int reads() const { return m_reads.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_reads{0};
    const std::unique_ptr<QThread> m_thread;
};

// How long after another program began a write still running is asked to stop: three times
// the bound of a write's tries beside a file held.
constexpr qint64 StopAfterMs = 180000;

// Runs write on a thread of its own and returns its time; with window, this thread reads
// every everyMs meanwhile. tick runs on this thread every few milliseconds, told the time since
// the write began, and gives the time at which the write is to be asked to stop (-1: none);
// stoppedAt is then when it was asked.
qint64 timeWrite(const std::function<void()> &write, const std::function<void()> &windowRead, int everyMs,
                 const std::function<qint64(qint64)> &tick, Waits &waits, qint64 &stoppedAt)
{
    std::atomic<qint64> writeMs{-1};
    std::unique_ptr<QThread> writer(QThread::create([&] {
        QElapsedTimer timer;
        timer.start();
        write();
        writeMs = timer.elapsed();
    }));
    QElapsedTimer clock;
    clock.start();
    writer->start();
    qint64 next = everyMs;
    stoppedAt = -1;
    while (writeMs.load() < 0) {
        const qint64 now = clock.elapsed();
        const qint64 stopAt = tick(now);
        if (stopAt >= 0 && now >= stopAt && stoppedAt < 0) {
            writer->requestInterruption();
            stoppedAt = now;
        }
        if (!windowRead || now < next) {
            QThread::msleep(quint32(windowRead ? qBound<qint64>(1, next - now, 5) : 5));
            continue;
        }
        next += everyMs;
        QElapsedTimer wait;
        wait.start();
        windowRead();
        waits.ms << wait.elapsed();
    }
    writer->wait();
    return writeMs.load();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString row = args.value(0);
    const int other = AnotherProgram::run(args, QStringLiteral(KOV_DB_PASSWORD));
    if (other >= 0)
        return other;
    const auto option = [&](const QString &name, const QString &otherwise) {
        const int at = args.indexOf(name);
        return at >= 0 ? args.value(at + 1) : otherwise;
    };
    const bool window = args.contains(QStringLiteral("--window"));
    const int windowEvery = option(QStringLiteral("--window-every"), QStringLiteral("200")).toInt();
    const QString hold = option(QStringLiteral("--hold"), QString());
    const int holdAfter = option(QStringLiteral("--hold-after"), QStringLiteral("1000")).toInt();
    const int holdFor = option(QStringLiteral("--hold-for"), QStringLiteral("0")).toInt();
    const bool thirdReader = args.contains(QStringLiteral("--third-reader"));
    const bool readerOpen = args.contains(QStringLiteral("--reader-open"));
    const bool listReader = args.contains(QStringLiteral("--list-reader"));
    const bool smallReader = args.contains(QStringLiteral("--small-reader"));
    const QStringList rows{QStringLiteral("prune"), QStringLiteral("prune-listed"), QStringLiteral("pass"),      QStringLiteral("delete"),
                           QStringLiteral("segments"), QStringLiteral("segments-plan"), QStringLiteral("quick"), QStringLiteral("quick-one"),
                           QStringLiteral("numcheck")};
    if (!rows.contains(row)) {
        std::printf("usage: bench_database_LargeWrites prune|prune-listed|pass|delete|segments|segments-plan|quick|quick-one|numcheck "
                    "[--window] [--window-every ms] [--list-reader] [--small-reader] [--hold write|read] "
                    "[--hold-after ms] [--hold-for s] [--reader-open] [--third-reader]\n");
        return 2;
    }
    DbTestFixture fixture;
    if (!fixture.isOpen()) {
        std::printf("cannot open the databases\n");
        return 1;
    }

    // The whole list the row writes, read as its tab reads it.
    std::function<void()> readList = [] { KOVDataBase::getWoolCheckFinishInfos(User, QString()); };
    std::function<int()> write;
    std::function<qlonglong()> stored = storedTasks;
    std::function<void()> windowRead = [] { KOVDataBase::getWoolCachePath(QStringLiteral("10000001")); };
    QString heldFile = fixture.userDir() + QStringLiteral("/user.db");
    qlonglong expected = 0;
    QMultiMap<QString, QString> list;
    QStringList ids;
    QTemporaryDir dir;
    if (row == QLatin1String("prune")) {
        fillTasks();
        write = [] { return KOVDataBase::deleteWoolFinishExceptSrvIDs(User, {}); };
    } else if (row == QLatin1String("prune-listed")) {
        fillTasks();
        write = [] { return KOVDataBase::deleteWoolFinishExceptSrvIDs(User, {QStringLiteral("1")}); };
    } else if (row == QLatin1String("pass")) {
        list = newTasks();
        ids = list.values(QStringLiteral("taskid"));
        write = [&] {
            const int pruned = KOVDataBase::deleteWoolFinishExceptSrvIDs(User, ids);
            const int merged = KOVDataBase::updateWoolCheckFinishInfos(list, User);
            return pruned != 0 ? pruned : merged;
        };
        expected = Tasks;
    } else if (row == QLatin1String("delete")) {
        fillTasks();
        write = [] {
            return int(DbOperation::writeWhole(QStringLiteral("user.wool_check_finished"), [](DbOperation &op) {
                return op.exec(QStringLiteral("delete from user.wool_check_finished"));
            }));
        };
    } else if (row == QLatin1String("quick") || row == QLatin1String("quick-one")) {
        list = QuickCheckList::reply(Tasks);
        if (row == QLatin1String("quick-one")) {
            // The list stored by the pass before; this pass's list has one record changed.
            if (ShkjDB::updateShkjCheckInfos(list, User) != 0)
                std::printf("the pass before was not stored\n");
            const auto memo = list.find(QStringLiteral("memo"));
            memo.value() = QStringLiteral("改过的备注");
        }
        write = [&] { return ShkjDB::updateShkjCheckInfos(list, User); };
        readList = [] { ShkjDB::getShkjCheckInfos(User); };
        stored = [] {
            DbOperation op;
            return op.number(QStringLiteral("select count(*) from user.SHXZ_SHKJ"));
        };
        expected = Tasks;
    } else if (row == QLatin1String("numcheck")) {
        list = newBatches();
        ids = list.values(QStringLiteral("batchid"));
        write = [&] {
            const int pruned = KOVDataBase::deleteBzjcFinishExceptSrvIDs(Client, User, ids);
            const int merged = KOVDataBase::updateBzjcCheckFinishInfos(list, User, Client);
            return pruned != 0 ? pruned : merged;
        };
        readList = [] { KOVDataBase::getBzjcCheckFinishInfos(User, Client, QString()); };
        stored = [] {
            DbOperation op;
            return op.number(QStringLiteral("select count(*) from user.bzjc_check_finished"));
        };
        expected = Tasks;
    } else {
        const QString file = dir.filePath(QStringLiteral("base.csv"));
        const QStringList lines = row == QLatin1String("segments-plan") ? planSegments() : deliveredSegments();
        GbkTestFile::write(file, lines, QStringLiteral("\r\n"));
        // Other data before, so that every row is really replaced.
        if (!DbOperation::writeWhole(QStringLiteral("num.mseg"), [](DbOperation &op) {
                return op.exec(QStringLiteral("delete from num.mseg")) && op.exec(QStringLiteral("delete from num.city"));
            }))
            std::printf("the segments were not emptied\n");
        write = [file] { return int(KOVDataBase::updateBaseSegInfo(QStringLiteral("bench"), file)); };
        windowRead = [] { KOVDataBase::getSegVersion(); };
        heldFile = fixture.programDir() + QStringLiteral("/mseg.db");
        readList = [] { KOVDataBase::getSegCount(); };
        stored = [] { return qlonglong(KOVDataBase::getSegCount()); };
        expected = lines.size();
    }

    Waits waits;
    qint64 ms = 0;
    int listReads = -1;
    int smallReads = -1;
    int result = 0;
    QString holder, third, openReader;
    qint64 stoppedAt = -1;
    {
        std::unique_ptr<Beside> reading;
        std::unique_ptr<Beside> small;
        std::unique_ptr<AnotherProgram::Process> holding, reader, keepingOpen;
        if (listReader)
            reading = std::make_unique<Beside>(readList, 0);
        if (smallReader)
            small = std::make_unique<Beside>([] { KOVDataBase::getSegVersion(); }, 1);
        if (thirdReader) {
            reader = std::make_unique<AnotherProgram::Process>(QStringList{QStringLiteral("reader"), heldFile});
            reader->firstLine();
        }
        qint64 heldAt = -1;
        qint64 openAt = -1;
        ms = timeWrite([&] { result = write(); }, window ? windowRead : std::function<void()>(), windowEvery,
                       [&](qint64 now) {
                           if (!hold.isEmpty() && !holding && now >= holdAfter) {
                               holding = std::make_unique<AnotherProgram::Process>(
                                   QStringList{QStringLiteral("hold"), heldFile, hold, QString::number(holdFor)});
                               holding->firstLine();
                               heldAt = now;
                           }
                           if (readerOpen && !keepingOpen && now >= holdAfter) {
                               keepingOpen = std::make_unique<AnotherProgram::Process>(
                                   QStringList{QStringLiteral("open-reader"), heldFile});
                               keepingOpen->firstLine();
                               openAt = now;
                           }
                           const qint64 began = heldAt >= 0 ? heldAt : openAt;
                           return began >= 0 ? began + StopAfterMs : qint64(-1);
                       },
                       waits, stoppedAt);
        listReads = reading ? reading->reads() : -1;
        smallReads = small ? small->reads() : -1;
        if (holding)
            holder = QStringLiteral("held from %1 ms, ").arg(heldAt) + holding->end();
        else if (!hold.isEmpty())
            holder = QStringLiteral("the write ended before the hold began");
        if (keepingOpen)
            openReader = QStringLiteral("from %1 ms, ").arg(openAt) + keepingOpen->end();
        else if (readerOpen)
            openReader = QStringLiteral("the write ended before the reader began");
        if (reader)
            third = reader->end();
    }
    const qlonglong after = stored();
    QString beside;
    if (window)
        beside += QStringLiteral(" beside the window");
    if (listReader)
        beside += QStringLiteral(" beside a list reader");
    if (smallReader)
        beside += QStringLiteral(" beside a small reader");
    if (!hold.isEmpty())
        beside += QStringLiteral(" beside another program holding %1 %2").arg(hold == QLatin1String("write") ? "the write lock" : "a read",
                                                                             holdFor > 0 ? QStringLiteral("%1 s").arg(holdFor) : QStringLiteral("for good"));
    if (readerOpen)
        beside += QStringLiteral(" beside another program reading with its statement left open");
    std::printf("%s%s: %lld ms, result %d, rows after %lld (%s)\n", qPrintable(row), qPrintable(beside),
                static_cast<long long>(ms), result, after, after == expected ? "as expected" : "not all written");
    if (stoppedAt >= 0)
        std::printf("  still running %lld ms after another program began: asked to stop at %lld ms\n",
                    static_cast<long long>(StopAfterMs), static_cast<long long>(stoppedAt));
    if (!holder.isEmpty())
        std::printf("  holder: %s\n", qPrintable(holder));
    if (!openReader.isEmpty())
        std::printf("  reader leaving its statement open: %s\n", qPrintable(openReader));
    if (!third.isEmpty())
        std::printf("  third program: %s\n", qPrintable(third));
    if (listReads >= 0)
        std::printf("  list reader: %d whole reads\n", listReads);
    if (smallReads >= 0)
        std::printf("  small reader: %d reads\n", smallReads);
    if (window)
        waits.print();
    return after == expected || !hold.isEmpty() || readerOpen ? 0 : 1;
}
