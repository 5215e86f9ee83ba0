// A finished list read a part at a time: how long one part holds the database when the user's
// rows lie far apart among other users' rows, how long a short list takes in a long table, and
// what a read gives while the sync stores its lists between its parts. The sync's store of a
// heavy user's finished list a part at a time: how long one part of every row changed holds
// the database, and a pass's time, rows written and the window's waits beside it:
//   ./bench/bench_database_FinishedListParts [statements | reads | sparse | parts | passes]

#include <DbTestFixture.h>

#include <database/DbOperation_p.h>
#include <database/KOVDataBase.h>
#include <database/ShkjDB.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

const int TableRows = 340654;

// Fills user.shkj_check with rows rows; row i belongs to "me" when mine(i), else to "other".
// Row i has rowid 1 + i * gap: the previous build's merge rewrote every row on each pass, and
// left a file's rows far apart.
void fill(int rows, const std::function<bool(int)> &mine, qint64 gap = 1)
{
    const bool filled = DbOperation::writeWhole(QStringLiteral("user.shkj_check"), [&](DbOperation &op) {
        return op.exec(QStringLiteral("delete from user.shkj_check"))
               && op.execBatch(QStringLiteral("insert into user.shkj_check(rowid, user_code, ltf_id, query_code, detail, "
                                              "deal_status) values (?, ?, ?, ?, ?, '2')"),
                               rows, [&](int first, int count) {
                                   QVariantList rowids, users, ids, codes, details;
                                   for (int i = first; i < first + count; ++i) {
                                       rowids << 1 + i * gap;
                                       users << (mine(i) ? QStringLiteral("me") : QStringLiteral("other"));
                                       ids << QStringLiteral("L%1").arg(i);
                                       codes << QStringLiteral("Q%1").arg(i);
                                       details << QStringLiteral("detail of task %1").arg(i);
                                   }
                                   return QList<QVariantList>{rowids, users, ids, codes, details};
                               });
    });
    if (!filled)
        std::printf("the table was not filled\n");
}

// The read of "me"'s list on a thread while this thread takes the database again and again as
// the window does: the time of the read and the longest wait for the database.
void timeRead(const char *name)
{
    std::atomic<bool> done{false};
    int read = 0;
    qint64 readMs = 0;
    QThread *reader = QThread::create([&] {
        QElapsedTimer timer;
        timer.start();
        read = KOVDataBase::getShkjCheckInfos(QStringLiteral("me")).values(QStringLiteral("ltfid")).size();
        readMs = timer.elapsed();
        done = true;
    });
    reader->start();
    qint64 longestWait = 0;
    while (!done) {
        QElapsedTimer wait;
        wait.start();
        {
            DbOperation op;
            op.number(QStringLiteral("select 1"));
        }
        longestWait = qMax(longestWait, wait.elapsed());
        QThread::msleep(1);
    }
    reader->wait();
    delete reader;
    // The same list read in one statement, as before the parts.
    QElapsedTimer whole;
    whole.start();
    DbOperation op;
    // The statement the list is read with, columns and keys as there.
    const QStringList keys = {QStringLiteral("uqrycode"), QStringLiteral("detail"), QStringLiteral("hmzs"),
                              QStringLiteral("ltf_tj"), QStringLiteral("ltf_list"), QStringLiteral("forecast_tj"),
                              QStringLiteral("forecast_list"), QStringLiteral("inserttime"),
                              QStringLiteral("finishtime"), QStringLiteral("dealstatus"), QStringLiteral("ltfid")};
    const int wholeRows = op.rows(QStringLiteral("select QUERY_CODE,DETAIL,HMZS,LTF_TJ,LTF_LIST,FORCAST_TJ , FORCAST_LIST,"
                                                 "INSERT_TIME ,FINISH_TIME,DEAL_STATUS,LTF_ID from user.shkj_check "
                                                 "where user_code=? order by rowid"),
                                  keys, {QStringLiteral("me")})
                              .values(QStringLiteral("ltfid"))
                              .size();
    std::printf("%-44s rows %6d read %6lld ms  longest wait of the window %6lld ms  one statement %6lld ms (%d rows)\n",
                name, read, readMs, longestWait, whole.elapsed(), wholeRows);
}

// A quick-check list as the service sends it, ltf ids in the order given.
QMultiMap<QString, QString> serviceList(const QStringList &ids)
{
    const QStringList keys = {QStringLiteral("uqrycode"), QStringLiteral("detail"), QStringLiteral("hmzs"),
                              QStringLiteral("ltf_tj"), QStringLiteral("ltf_list"), QStringLiteral("forecast_tj"),
                              QStringLiteral("forecast_list"), QStringLiteral("inserttime"),
                              QStringLiteral("finishtime"), QStringLiteral("dealstatus"), QStringLiteral("ltfid"),
                              QStringLiteral("memo")};
    QMultiMap<QString, QString> map;
    // values(key) lists the last inserted first: insert the last row first.
    for (int row = ids.size() - 1; row >= 0; --row) {
        for (const QString &key : keys) {
            if (key == QLatin1String("ltfid"))
                map.insert(key, ids.at(row));
            else if (key == QLatin1String("dealstatus"))
                map.insert(key, QStringLiteral("0"));
            else
                map.insert(key, key + ids.at(row));
        }
    }
    return map;
}

// The sync merges the running tasks again and again, the list alternating between one with a
// task "A" first and one without it (the user deleted it, or it was cancelled); reads of the
// list meanwhile should each hold every running task once.
void readWhileSyncing()
{
    QStringList running;
    for (int i = 0; i < 3000; ++i)
        running << QStringLiteral("R%1").arg(i);
    const QMultiMap<QString, QString> withA = serviceList(QStringList{QStringLiteral("A")} + running);
    const QMultiMap<QString, QString> withoutA = serviceList(running);
    const bool emptied = DbOperation::writeWhole(QStringLiteral("user.shxz_shkj"), [](DbOperation &op) {
        return op.exec(QStringLiteral("delete from user.shxz_shkj"));
    });
    if (!emptied || ShkjDB::updateShkjCheckInfos(withA, QStringLiteral("me")) != 0)
        std::printf("the first list was not stored\n");
    std::atomic<bool> stop{false};
    int syncs = 0;
    QThread *sync = QThread::create([&] {
        while (!stop) {
            if (ShkjDB::updateShkjCheckInfos(syncs % 2 ? withA : withoutA, QStringLiteral("me")) != 0)
                std::printf("a sync was not stored\n");
            ++syncs;
        }
    });
    sync->start();
    const int reads = 200;
    int readTwice = 0, missed = 0, readsWithTwice = 0, readsWithMissed = 0;
    for (int i = 0; i < reads; ++i) {
        const QStringList ids = ShkjDB::getShkjCheckInfos(QStringLiteral("me")).values(QStringLiteral("ltfid"));
        QHash<QString, int> seen;
        for (const QString &id : ids)
            ++seen[id];
        int twice = 0, gone = 0;
        for (const QString &id : running) {
            const int n = seen.value(id);
            twice += n > 1 ? n - 1 : 0;
            gone += n == 0;
        }
        readTwice += twice;
        missed += gone;
        readsWithTwice += twice > 0;
        readsWithMissed += gone > 0;
    }
    stop = true;
    sync->wait();
    delete sync;
    std::printf("reads of 3,000 running tasks during %d syncs: %d of %d reads hold a task twice (%d rows in all), "
                "%d of %d reads miss a task (%d in all)\n",
                syncs, readsWithTwice, reads, readTwice, readsWithMissed, reads, missed);
}

// Statements of the documented shape ("select <columns> from <one table> where <condition>")
// that read otherwise in parts than in one statement.
void readStatements()
{
    fill(3000, [](int) { return true; });
    const QStringList keys{QStringLiteral("ltfid")};
    const QList<QPair<QString, QVariantList>> statements = {
        {QStringLiteral("select ltf_id from user.shkj_check where user_code = ?"), {QStringLiteral("me")}},
        {QStringLiteral("select ltf_id from user.shkj_check\nwhere user_code = ?"), {QStringLiteral("me")}},
        {QStringLiteral("select ltf_id from user.shkj_check where(user_code = ?)"), {QStringLiteral("me")}},
        {QStringLiteral("select ltf_id from user.shkj_check where user_code = ? or ltf_id = ?"),
         {QStringLiteral("me"), QStringLiteral("none")}},
    };
    for (const auto &statement : statements) {
        int parts = -1;
        QThread *reader = QThread::create([&] {
            parts = DbOperation::rowsInParts(statement.first, keys, statement.second).size();
        });
        reader->start();
        const bool ended = reader->wait(5000);
        if (!ended) {
            reader->requestInterruption();
            reader->wait();
        }
        delete reader;
        DbOperation op;
        const int whole = op.rows(statement.first, keys, statement.second).size();
        std::printf("%-75s one statement %5d rows, in parts %s\n", qPrintable(QString(statement.first).replace(QLatin1Char('\n'), QStringLiteral("\\n"))),
                    whole, ended ? qPrintable(QStringLiteral("%1 rows").arg(parts)) : "not ended in 5 s (stopped)");
    }
}

const QString Me = QStringLiteral("me");

// The anti-abuse service's finished list of count tasks; the memo of task changed (every task
// when changed is -1) reads mark.
QMultiMap<QString, QString> finishedList(int count, int changed, const QString &mark)
{
    const QStringList keys = {QStringLiteral("taskid"),     QStringLiteral("pnumfiletype"), QStringLiteral("origfilename"),
                              QStringLiteral("hmzs"),       QStringLiteral("zcsl"),         QStringLiteral("ycsl"),
                              QStringLiteral("wzsl"),       QStringLiteral("feecount"),     QStringLiteral("createtime"),
                              QStringLiteral("finishtime"), QStringLiteral("state"),        QStringLiteral("statestr"),
                              QStringLiteral("duefee"),     QStringLiteral("settlefee"),    QStringLiteral("giftfee"),
                              QStringLiteral("memo"),       QStringLiteral("isdeliver"),    QStringLiteral("delivertime")};
    QMultiMap<QString, QString> map;
    for (int row = count - 1; row >= 0; --row) {
        const QString id = QString::number(10000000 + row);
        for (const QString &key : keys) {
            if (key == QLatin1String("taskid"))
                map.insert(key, id);
            else if (key == QLatin1String("memo"))
                map.insert(key, changed < 0 || changed == row ? mark : QStringLiteral("memo"));
            else if (key == QLatin1String("origfilename"))
                map.insert(key, QStringLiteral("numbers-%1.txt").arg(id));
            else if (key.endsWith(QLatin1String("time")))
                map.insert(key, QStringLiteral("2026-01-02 03:04:05"));
            else if (key.endsWith(QLatin1String("fee")))
                map.insert(key, QStringLiteral("1.25"));
            else
                map.insert(key, QString::number(row % 1000));
        }
    }
    return map;
}

// The waits of a thread that reads a task's cached path as the window's download does, again
// and again while it runs: every wait is the rest of a part at most, and asked again at once
// it waits a whole part.
class WindowReads
{
public:
    WindowReads()
        : m_thread(QThread::create([this] {
            while (!m_stop) {
                QElapsedTimer wait;
                wait.start();
                {
                    DbOperation op;
                    op.text(QStringLiteral("select CACHE_LOCAL_PATH from user.wool_check_finished where TASKID = ?"),
                            {QStringLiteral("10000001")});
                }
                m_waits.append(wait.nsecsElapsed() / 1000);
            }
        }))
    {
        m_thread->start();
    }
    ~WindowReads()
    {
        m_stop = true;
        m_thread->wait();
    }
    // "longest / 99th percentile of n reads", in ms.
    QString figures()
    {
        m_stop = true;
        m_thread->wait();
        std::sort(m_waits.begin(), m_waits.end());
        if (m_waits.isEmpty())
            return QStringLiteral("no read");
        const qint64 p99 = m_waits.at(std::min<int>(m_waits.size() - 1, m_waits.size() * 99 / 100));
        return QStringLiteral("%1 / %2 ms of %3 reads")
            .arg(m_waits.last() / 1000.0, 0, 'f', 1)
            .arg(p99 / 1000.0, 0, 'f', 1)
            .arg(m_waits.size());
    }

private:
    std::atomic<bool> m_stop{false};
    QVector<qint64> m_waits;
    std::unique_ptr<QThread> m_thread;
};

qint64 totalChanges()
{
    DbOperation op;
    return op.number(QStringLiteral("select total_changes()"));
}

// One pass of the sync's store as the anti-abuse sync makes it: prune, then merge. A pass not
// stored whole says so: its figures are not those of a pass.
void storePass(const QMultiMap<QString, QString> &list)
{
    const int pruned = KOVDataBase::deleteWoolFinishExceptSrvIDs(Me, list.values(QStringLiteral("taskid")));
    if (KOVDataBase::updateWoolCheckFinishInfos(list, Me) != 0 || pruned != 0)
        std::printf("a pass was NOT STORED whole\n");
}

// Passes of count finished tasks: every task new (into an empty table) and one task changed,
// each alone (its time and rows written) and beside the window's reads asked again and again
// (their longest wait is the longest hold of a part).
void timePasses(int count)
{
    for (const bool allNew : {true, false}) {
        for (const bool window : {false, true}) {
            if (allNew) {
                if (!DbOperation::writeWhole(QStringLiteral("user.wool_check_finished"), [](DbOperation &op) {
                        return op.exec(QStringLiteral("delete from user.wool_check_finished"));
                    }))
                    std::printf("the table was not emptied\n");
            } else {
                storePass(finishedList(count, -1, QStringLiteral("memo")));
            }
            const QMultiMap<QString, QString> list =
                finishedList(count, allNew ? -1 : count / 2, allNew ? QStringLiteral("memo") : QStringLiteral("changed"));
            std::unique_ptr<WindowReads> reads(window ? new WindowReads : nullptr);
            const qint64 before = totalChanges();
            QElapsedTimer timer;
            timer.start();
            storePass(list);
            const qint64 ms = timer.elapsed();
            std::printf("pass of %6d finished tasks, %-16s %-18s %7lld ms, %6lld rows written%s%s\n", count,
                        allNew ? "every task new," : "one task changed,", window ? "beside the window:" : "alone:", ms,
                        totalChanges() - before, window ? ", the window's read waited (longest / 99th) " : "",
                        window ? qPrintable(reads->figures()) : "");
            std::fflush(stdout);
        }
    }
}

// One write operation of rows conditional updates that each change their row, as the merge
// writes a part of changed tasks: its hold of the database, BEGIN to COMMIT with the journal
// synced, over a table of a heavy user's 80,000 tasks.
void timeWriteParts()
{
    const int tasks = 80000;
    storePass(finishedList(tasks, -1, QStringLiteral("memo")));
    const QString update = QStringLiteral(
        "update user.wool_check_finished set PNUMFILETYPE = ?1, ORIGFILENAME = ?2, HMZS = ?3, ZCSL = ?4, YCSL = ?5, "
        "WZSL = ?6, FEE_COUNT = ?7, CREATE_TIME = ?8, FINISH_TIME = ?9, STATE = ?10, STATESTR = ?11, DUEFEE = ?12, "
        "SETTLEFEE = ?13, GIFTFEE = ?14, MEMO = ?15, ISDELIVER = ?16, DELIVER_TIME = ?17, USERCODE = ?18, "
        "CACHE_LOCAL_PATH = null where TASKID = ?19 and (CACHE_LOCAL_PATH is null or CACHE_LOCAL_PATH = '') and "
        "(PNUMFILETYPE is not ?1 or ORIGFILENAME is not ?2 or HMZS is not ?3 or ZCSL is not ?4 or YCSL is not ?5 or "
        "WZSL is not ?6 or FEE_COUNT is not ?7 or CREATE_TIME is not ?8 or FINISH_TIME is not ?9 or STATE is not ?10 "
        "or STATESTR is not ?11 or DUEFEE is not ?12 or SETTLEFEE is not ?13 or GIFTFEE is not ?14 or MEMO is not ?15 "
        "or ISDELIVER is not ?16 or DELIVER_TIME is not ?17 or USERCODE is not ?18 or CACHE_LOCAL_PATH is not null)");
    int round = 0;
    for (const int rows : {16, 64, 128, 256, 512, 1024}) {
        QVector<qint64> holds, commits;
        const int repeats = 30;
        for (int repeat = 0; repeat < repeats; ++repeat, ++round) {
            QElapsedTimer hold;
            hold.start();
            qint64 committing = 0;
            const bool written = DbOperation::writeWhole(QStringLiteral("user.wool_check_finished"), [&](DbOperation &op) {
                QSqlQuery statement = op.prepare(update);
                for (int i = 0; i < rows; ++i) {
                    const int task = (round * 1031 + i * 61) % tasks;
                    DbOperation::exec(statement, {QStringLiteral("1"), QStringLiteral("numbers.txt"), task % 1000,
                                                  1, 2, 3, 4, QStringLiteral("2026-01-02 03:04:05"),
                                                  QStringLiteral("2026-01-02 03:04:05"), QStringLiteral("5"),
                                                  QStringLiteral("done"), QStringLiteral("1.25"),
                                                  QStringLiteral("1.25"), QStringLiteral("1.25"),
                                                  QStringLiteral("round %1").arg(round), QStringLiteral("0"),
                                                  QStringLiteral("2026-01-02 03:04:05"), Me,
                                                  QString::number(10000000 + task)});
                }
                statement.finish();
                committing = hold.nsecsElapsed();
                return true;
            });
            committing = hold.nsecsElapsed() - committing;
            if (!written)
                std::printf("a part was not stored\n");
            holds << hold.nsecsElapsed() / 1000;
            commits << committing / 1000;
        }
        std::sort(holds.begin(), holds.end());
        std::sort(commits.begin(), commits.end());
        std::printf("a write part of %4d rows, every row changed: hold median %6.2f ms, at most %6.2f ms; "
                    "of it the commit median %6.2f ms, at most %6.2f ms (%d parts)\n",
                    rows, holds.at(repeats / 2) / 1000.0, holds.last() / 1000.0, commits.at(repeats / 2) / 1000.0,
                    commits.last() / 1000.0, repeats);
        std::fflush(stdout);
    }
}

// A file of the previous build: the rows' rowids spread over 1.6e9. The read costs as its rows.
void timeSparseReads()
{
    fill(TableRows, [](int) { return true; }, 1600000000 / TableRows);
    timeRead("340,654 rows all mine over 1.6e9 rowids");
    fill(TableRows / 4, [](int) { return true; }, 1600000000 / (TableRows / 4));
    timeRead("85,163 rows all mine over 1.6e9 rowids");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DbTestFixture fixture;
    if (!fixture.isOpen())
        return 1;
    // The anti-abuse merge writes a debug line a task it writes.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only == QLatin1String("statements")) {
        readStatements();
        return 0;
    }
    if (only.isEmpty() || only == QLatin1String("parts"))
        timeWriteParts();
    if (only.isEmpty() || only == QLatin1String("passes")) {
        for (const int count : {20000, 80000, 75000, 300000})
            timePasses(count);
    }
    if (only == QLatin1String("sparse")) {
        timeSparseReads();
        return 0;
    }
    if (!only.isEmpty() && only != QLatin1String("reads"))
        return 0;
    fill(TableRows, [](int) { return true; });
    timeRead("340,654 rows all mine");
    fill(TableRows / 4, [](int) { return true; });
    timeRead("85,163 rows all mine");
    fill(TableRows, [](int i) { return i >= TableRows - 1100; });
    timeRead("1,100 rows of mine at the end of 340,654");
    fill(TableRows, [](int i) { return i % 309 == 0; });
    timeRead("1,103 rows of mine spread over 340,654");
    fill(TableRows, [](int i) { return i % 34065 == 0; });
    timeRead("11 rows of mine spread over 340,654");
    fill(11, [](int) { return true; });
    timeRead("11 rows of mine alone");
    timeSparseReads();
    readStatements();
    readWhileSyncing();
    return 0;
}
