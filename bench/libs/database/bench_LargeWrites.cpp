// The sync's large writes into a private copy of the databases, each in a process of its own:
// a prune of a heavy user's finished tasks none of which is listed any more, a pass of a list of
// that many new tasks, an unconditioned DELETE of that many rows, the segment installation, and
// a quick-check pass of a list of that many new records.
// The write runs on a thread of its own, as the sync's does; with --window this thread reads a
// result's cached path every 200 ms meanwhile, as the window does, and notes how long each read
// waited.
//   ./bench/bench_database_LargeWrites prune|pass|delete|segments|quick [--window]
// Only calls that the builds before this one have too, so that the same source times them.

#include <DbTestFixture.h>
#include <GbkTestFile.h>
#include <QuickCheckList.h>

#include <database/DbOperation_p.h>
#include <database/KOVDataBase.h>
#include <database/ShkjDB.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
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

qlonglong storedTasks()
{
    DbOperation op;
    return op.number(QStringLiteral("select count(*) from user.wool_check_finished"));
}

// Stores Tasks finished tasks of the user in one transaction, as a row-by-row fill would not.
void fillTasks()
{
    DbOperation op(DbOperation::Write);
    op.execBatch(QStringLiteral("insert into user.wool_check_finished(TASKID, USERCODE, ORIGFILENAME, HMZS, MEMO, "
                                "ISDELIVER) values (?, ?, ?, 100, ?, '0')"),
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

// Runs write on a thread of its own and returns its time; with window, this thread reads a
// cached path every 200 ms meanwhile.
qint64 timeWrite(const std::function<void()> &write, bool window, Waits &waits)
{
    std::atomic<qint64> writeMs{-1};
    std::unique_ptr<QThread> writer(QThread::create([&] {
        QElapsedTimer timer;
        timer.start();
        write();
        writeMs = timer.elapsed();
    }));
    writer->start();
    if (window) {
        QElapsedTimer clock;
        clock.start();
        qint64 next = 200;
        while (writeMs.load() < 0) {
            const qint64 now = clock.elapsed();
            if (now < next) {
                QThread::msleep(quint32(qMin<qint64>(next - now, 5)));
                continue;
            }
            next += 200;
            QElapsedTimer wait;
            wait.start();
            KOVDataBase::getWoolCachePath(QStringLiteral("10000001"));
            waits.ms << wait.elapsed();
        }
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
    const bool window = args.contains(QStringLiteral("--window"));
    const QStringList rows{QStringLiteral("prune"), QStringLiteral("pass"), QStringLiteral("delete"),
                           QStringLiteral("segments"), QStringLiteral("quick")};
    if (!rows.contains(row)) {
        std::printf("usage: bench_database_LargeWrites prune|pass|delete|segments|quick [--window]\n");
        return 2;
    }
    DbTestFixture fixture;
    if (!fixture.isOpen()) {
        std::printf("cannot open the databases\n");
        return 1;
    }

    Waits waits;
    qint64 ms = 0;
    qlonglong after = 0;
    qlonglong expected = 0;
    if (row == QLatin1String("prune")) {
        fillTasks();
        ms = timeWrite([] { KOVDataBase::deleteWoolFinishExceptSrvIDs(User, {}); }, window, waits);
        after = storedTasks();
    } else if (row == QLatin1String("pass")) {
        const QMultiMap<QString, QString> list = newTasks();
        const QStringList ids = list.values(QStringLiteral("taskid"));
        ms = timeWrite(
            [&] {
                KOVDataBase::deleteWoolFinishExceptSrvIDs(User, ids);
                KOVDataBase::updateWoolCheckFinishInfos(list, User);
            },
            window, waits);
        after = storedTasks();
        expected = Tasks;
    } else if (row == QLatin1String("delete")) {
        fillTasks();
        ms = timeWrite(
            [] {
                DbOperation op(DbOperation::Write);
                op.exec(QStringLiteral("delete from user.wool_check_finished"));
            },
            window, waits);
        after = storedTasks();
    } else if (row == QLatin1String("quick")) {
        const QMultiMap<QString, QString> list = QuickCheckList::reply(Tasks);
        ms = timeWrite([&] { ShkjDB::updateShkjCheckInfos(list, User); }, window, waits);
        DbOperation op;
        after = op.number(QStringLiteral("select count(*) from user.SHXZ_SHKJ"));
        expected = Tasks;
    } else {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("base.csv"));
        const QStringList lines = deliveredSegments();
        GbkTestFile::write(file, lines, QStringLiteral("\r\n"));
        {
            // Other data before, so that every row is really replaced.
            DbOperation op(DbOperation::Write);
            op.exec(QStringLiteral("delete from num.mseg"));
            op.exec(QStringLiteral("delete from num.city"));
        }
        ms = timeWrite([&] { KOVDataBase::updateBaseSegInfo(QStringLiteral("bench"), file); }, window, waits);
        after = KOVDataBase::getSegCount();
        expected = lines.size();
    }
    std::printf("%s%s: %lld ms, rows after %lld (%s)\n", qPrintable(row), window ? " beside the window" : "",
                static_cast<long long>(ms), after, after == expected ? "as expected" : "WRONG");
    if (window)
        waits.print();
    return after == expected ? 0 : 1;
}
