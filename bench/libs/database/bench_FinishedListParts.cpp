// A finished list read a part at a time: how long one part holds the database when the user's
// rows lie far apart among other users' rows, how long a short list takes in a long table, and
// what a read gives while the sync rewrites the table between its parts:
//   ./bench/bench_database_FinishedListParts [statements]

#include <DbTestFixture.h>

#include <database/DbOperation_p.h>
#include <database/KOVDataBase.h>
#include <database/ShkjDB.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {

const int TableRows = 340654;

// Fills user.shkj_check with rows rows; row i belongs to "me" when mine(i), else to "other".
void fill(int rows, const std::function<bool(int)> &mine)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("delete from user.shkj_check"));
    op.execBatch(QStringLiteral("insert into user.shkj_check(user_code, ltf_id, query_code, detail, deal_status) "
                                "values (?, ?, ?, ?, '2')"),
                 rows, [&](int first, int count) {
                     QVariantList users, ids, codes, details;
                     for (int i = first; i < first + count; ++i) {
                         users << (mine(i) ? QStringLiteral("me") : QStringLiteral("other"));
                         ids << QStringLiteral("L%1").arg(i);
                         codes << QStringLiteral("Q%1").arg(i);
                         details << QStringLiteral("detail of task %1").arg(i);
                     }
                     return QList<QVariantList>{users, ids, codes, details};
                 });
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
    {
        DbOperation op(DbOperation::Write);
        op.exec(QStringLiteral("delete from user.shxz_shkj"));
    }
    ShkjDB::updateShkjCheckInfos(withA, QStringLiteral("me"));
    std::atomic<bool> stop{false};
    int syncs = 0;
    QThread *sync = QThread::create([&] {
        while (!stop) {
            ShkjDB::updateShkjCheckInfos(syncs % 2 ? withA : withoutA, QStringLiteral("me"));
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DbTestFixture fixture;
    if (!fixture.isOpen())
        return 1;
    if (argc > 1) {
        readStatements();
        return 0;
    }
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
    readStatements();
    readWhileSyncing();
    return 0;
}
