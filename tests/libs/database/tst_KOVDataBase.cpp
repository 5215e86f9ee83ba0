#include "BusyWait.h"
#include "DbTestFixture.h"
#include "TestBound.h"
#include "HeldDatabase.h"
#include "StorageFault.h"
#include "WriteInProgress.h"

#include <database/DbLock_p.h>
#include <database/DbOperation_p.h>
#include <database/KOVDataBase.h>
#include <database/ReadInParts_p.h>
#include <database/RowMapReader.h>
#include <sqlcipher/SqlCipherDriver.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace {

const QStringList kUserTables = {
    QStringLiteral("BZJC_CHECK_DEALING"), QStringLiteral("BZJC_CHECK_FINISHED"),
    QStringLiteral("FILE_UPLOAD"),        QStringLiteral("SHKJ_CHECK"),
    QStringLiteral("SHKJ_ZXSH_TASK"),     QStringLiteral("SHKJ_ZXSH_TASK_PACKNO"),
    QStringLiteral("SHXZ_SHKJ"),          QStringLiteral("USER_LOGON"),
    QStringLiteral("WOOL_CHECK_DEALING"), QStringLiteral("WOOL_CHECK_FINISHED"),
};

// Runs work(0) .. work(3) on four threads and work(4) on this one, all at once; false when a
// thread does not end.
bool onFiveThreads(const std::function<void(int)> &work)
{
    QList<QThread *> threads;
    for (int id = 0; id < 4; ++id)
        threads.append(QThread::create(work, id));
    for (QThread *thread : threads)
        thread->start();
    work(4);
    bool ended = true;
    for (QThread *thread : threads) {
        if (thread->wait(TestBound::deadline()))
            delete thread; // a thread still running is left, as destroying it would abort
        else
            ended = false;
    }
    return ended;
}

// Child process: opens the connection in programDir and prints what it finds, one
// "key=value" per line. With "write" it also leaves a row in an in-memory and a user table.
int runChild(const QStringList &args)
{
    const QString programDir = args.value(0);
    const QString userDir = args.value(1);
    const QString password = args.value(2);
    const bool write = args.value(3) == QLatin1String("write");

    QDir::setCurrent(programDir);
    KOVDataBase::ConnectionFailure failure;
    const bool ok = KOVDataBase::createConnection(password, userDir, &failure);
    QTextStream out(stdout);
    out << "result=" << ok << '\n';
    out << "failure=" << failure.file << ' ' << failure.cause << '\n';
    out << "connection=" << QSqlDatabase::contains() << '\n';
    if (ok) {
        DbOperation op;
        out << "usertables="
            << op.column(QStringLiteral("select name from user.sqlite_master where type='table' "
                                        "order by name"))
                   .join(QLatin1Char(','))
            << '\n';
        out << "memoryrows="
            << op.number(QStringLiteral("select (select count(*) from tmp_number) + "
                                        "(select count(*) from SEG_DYNAMIC) + "
                                        "(select count(*) from SEG_DYNAMIC_UPDATE_LOG)"))
            << '\n';
        out << "uploads=" << op.number(QStringLiteral("select count(*) from user.FILE_UPLOAD"))
            << '\n';
    }
    if (ok && args.value(3) == QLatin1String("batches")) {
        DbOperation op;
        for (const QString table : {QStringLiteral("BZJC_CHECK_DEALING"), QStringLiteral("BZJC_CHECK_FINISHED")}) {
            out << table << "="
                << op.column(QStringLiteral("select ifnull(CLIENT_ID, '-') || '|' || BATCH_ID || '|' || "
                                            "ifnull(DETAIL, '') from user.%1 order by 1")
                                 .arg(table))
                       .join(QLatin1Char(','))
                << '\n';
            QStringList key;
            op.query().exec(QStringLiteral("PRAGMA user.table_info(%1)").arg(table));
            while (op.query().next()) {
                if (op.query().value(5).toInt() > 0)
                    key << op.query().value(1).toString();
            }
            out << table << "_KEY=" << key.join(QLatin1Char(',')) << '\n';
        }
    }
    if (ok && write) {
        const bool written = DbOperation::writeWhole(QStringLiteral("user.FILE_UPLOAD"), [](DbOperation &op) {
            return op.exec(QStringLiteral("insert into tmp_number values ('1380000')"))
                   && op.exec(QStringLiteral("insert into SEG_DYNAMIC (seg) values ('1380000')"))
                   && op.exec(QStringLiteral("insert into user.FILE_UPLOAD (FILE_NAME) values ('a.txt')"));
        });
        out << "written=" << written << '\n';
    }
    return 0;
}

QMap<QString, QString> parse(const QByteArray &output)
{
    QMap<QString, QString> values;
    for (const QByteArray &line : output.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return values;
}

// Writes an encrypted database file holding the given tables.
void makeDatabase(const QString &path, const QStringList &creates,
                  const QString &password = DbTestFixture::password())
{
    SqlCipherDriver::registerAsQSqlite();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("maker"));
        db.setDatabaseName(path);
        db.setPassword(password);
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (const QString &create : creates)
            QVERIFY2(query.exec(create), qPrintable(create));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

// Another program on a database file, on a thread of its own: holds the file's write lock (an
// open write transaction), its exclusive lock (which keeps readers out too) or a read until
// letGo(), or reads it over and over until stopped, counting the reads served and refused.
// waitMs, when given, is how long each of its statements waits for a busy file (SQLite's own
// wait), else the driver's wait.
class OtherProgram
{
public:
    enum Hold { WriteLock, Exclusive, Read, Reads };

    OtherProgram(const QString &path, Hold hold, int waitMs = -1)
        : m_name(QStringLiteral("other-program-%1").arg(++s_count))
        , m_thread(QThread::create([this, path, hold, waitMs] { run(path, hold, waitMs); }))
    {
        m_thread->start();
    }
    ~OtherProgram() { letGo(); }

    // Waits until the lock is held, or the first read served.
    bool held() { return m_held.tryAcquire(1, TestBound::remainingMs()); }
    // Ends the hold, or the reads, and waits for the thread.
    void letGo()
    {
        if (m_thread->isFinished())
            return;
        m_stop = true;
        m_letGo.release();
        TestBound::waitForThread(*m_thread, m_name);
    }
    int served() const { return m_served.load(); }
    int refused() const { return m_refused.load(); }
    // Why the first read refused was, once letGo() has returned.
    QString refusal() const { return m_refusal; }

private:
    void run(const QString &path, Hold hold, int waitMs)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            db.setDatabaseName(path);
            db.setPassword(DbTestFixture::password());
            QSqlQuery query(db);
            if (!db.open() || (waitMs >= 0 && !query.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(waitMs))))
                return;
            if (hold == Reads) {
                while (!m_stop) {
                    const bool read = query.exec(QStringLiteral("select count(*) from sqlite_master")) && query.next();
                    ++(read ? m_served : m_refused);
                    if (!read && m_refusal.isEmpty())
                        m_refusal = query.lastError().text();
                    query.finish();
                    if (read && m_served == 1)
                        m_held.release();
                }
            } else {
                if (hold == WriteLock   ? query.exec(QStringLiteral("BEGIN IMMEDIATE"))
                    : hold == Exclusive ? query.exec(QStringLiteral("BEGIN EXCLUSIVE"))
                                        : query.exec(QStringLiteral("BEGIN"))
                                            && query.exec(QStringLiteral("select count(*) from sqlite_master"))
                                            && query.next())
                    m_held.release();
                m_letGo.tryAcquire(1, TestBound::remainingMs());
                query.finish();
                query.exec(QStringLiteral("COMMIT"));
            }
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    static int s_count;
    const QString m_name;
    QSemaphore m_held, m_letGo;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_served{0}, m_refused{0};
    QString m_refusal;
    const std::unique_ptr<QThread> m_thread;
};

int OtherProgram::s_count = 0;

} // namespace

class TestKOVDataBase : public QObject
{
    Q_OBJECT

private:
    struct Child
    {
        QMap<QString, QString> values;
        QByteArray debug;
    };

    // A program folder with the delivered files and a data folder beside it.
    QString makeInstall(const QString &name)
    {
        const QString program = m_dir.path() + QLatin1Char('/') + name + QStringLiteral("/bin");
        const QString data = program + QStringLiteral("/../Data");
        QDir().mkpath(program);
        QDir().mkpath(data);
        QFile::copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/sys.db"), program + QStringLiteral("/sys.db"));
        QFile::copy(QStringLiteral(KOV_DELIVERED_DB_DIR "/mseg.db"), program + QStringLiteral("/mseg.db"));
        QFile::copy(QStringLiteral(KOV_TEMPLATE_USER_DB), data + QStringLiteral("/user.db"));
        return program;
    }

    Child runChild(const QString &program, const QString &userDir, const QString &password,
                   bool write = false)
    {
        return runChild(program, userDir, password, write ? QStringLiteral("write") : QString());
    }

    // mode: "write" or "batches" (also prints the number-check batch tables and their keys).
    Child runChild(const QString &program, const QString &userDir, const QString &password,
                   const QString &mode)
    {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--child"), program, userDir, password, mode});
        TestBound::waitForProcess(process, QStringLiteral("the child"));
        return {parse(process.readAllStandardOutput()), process.readAllStandardError()};
    }

    // A user table of ProbeRows rows (or probeRows) at the even rowids 2, 4, .., n the rowid.
    static constexpr int ProbeRows = 5000;
    static QList<int> probeRows()
    {
        QList<int> rows;
        for (int i = 1; i <= ProbeRows; ++i)
            rows << 2 * i;
        return rows;
    }
    static void fillProbe(int probeRows = ProbeRows)
    {
        QVERIFY(DbOperation::writeWhole(QStringLiteral("user.PARTS_PROBE"), [&](DbOperation &op) {
            return op.exec(QStringLiteral("create table if not exists user.PARTS_PROBE (n integer, t text)"))
                   && op.exec(QStringLiteral("delete from user.PARTS_PROBE"))
                   && op.execBatch(QStringLiteral("insert into user.PARTS_PROBE(rowid, n, t) values (?, ?, ?)"),
                                   probeRows, [](int first, int count) {
                                       QVariantList rowids, texts;
                                       for (int i = first; i < first + count; ++i) {
                                           rowids << 2 * (i + 1);
                                           texts << QStringLiteral("t%1").arg(2 * (i + 1));
                                       }
                                       return QList<QVariantList>{rowids, rowids, texts};
                                   });
        }));
    }
    // main.tmp_number holds the texts 1300000, 1300001, .. rows of them.
    static void fillNumbers(int rows = 3000)
    {
        QVERIFY(DbOperation::writeWhole(QStringLiteral("main.tmp_number"), [&](DbOperation &op) {
            return op.exec(QStringLiteral("delete from tmp_number"))
                   && op.execBatch(QStringLiteral("insert into tmp_number values (?)"), rows, [](int first, int count) {
                          QVariantList segs;
                          for (int i = first; i < first + count; ++i)
                              segs << QString::number(1300000 + i);
                          return QList<QVariantList>{segs};
                      });
        }));
    }
    // Empties main.tmp_number.
    static void emptyNumbers()
    {
        QVERIFY(DbOperation::writeWhole(QStringLiteral("main.tmp_number"),
                                        [](DbOperation &op) { return op.exec(QStringLiteral("delete from tmp_number")); }));
    }
    // Every row the list read in parts holds, as "n t", sorted.
    static QStringList probeRead()
    {
        const RowMapReader rows(DbOperation::rowsInParts(
            QStringLiteral("select n, t from user.PARTS_PROBE where n >= ?"), {QStringLiteral("n"), QStringLiteral("t")},
            {0}));
        QStringList read;
        for (int i = 0; i < rows.rowCount(); ++i)
            read << rows.value(QStringLiteral("n"), i) + QLatin1Char(' ') + rows.value(QStringLiteral("t"), i);
        read.sort();
        return read;
    }
    // What probeRead() gives of the rows filled but those gone, those added and those read as
    // changed.
    static QStringList expectedProbe(const QList<int> &gone = {}, const QList<int> &added = {},
                                     const QList<int> &changed = {})
    {
        QStringList rows;
        for (int n : probeRows() + added) {
            if (!gone.contains(n))
                rows << QStringLiteral("%1 %2").arg(n).arg(changed.contains(n) ? QStringLiteral("changed")
                                                                                : QStringLiteral("t%1").arg(n));
        }
        rows.sort();
        return rows;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DbTestFixture> m_fixture;

private slots:
    void initTestCase()
    {
        m_fixture.reset(new DbTestFixture);
        QVERIFY(m_fixture->isOpen());
        }

    void createConnection_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("cannotFind");
        QTest::addColumn<bool>("tablesCreated");
        QTest::addColumn<QString>("failure"); // the file that failed and why

        using F = KOVDataBase::ConnectionFailure;
        const auto failure = [](const char *file, F::Cause cause) {
            return QStringLiteral("%1 %2").arg(QLatin1String(file)).arg(int(cause));
        };
        QTest::newRow("all files") << "" << true << false << true << failure("", F::None);
        QTest::newRow("sys.db missing") << "no-sys" << false << true << false << failure("sys.db", F::Missing);
        QTest::newRow("mseg.db missing") << "no-mseg" << false << true << false << failure("mseg.db", F::Missing);
        QTest::newRow("user.db missing") << "no-user" << false << true << false << failure("user.db", F::Missing);
        QTest::newRow("another password")
            << "password" << false << false << false << failure("sys.db", F::Damaged);
        QTest::newRow("user.db without rule table")
            << "no-rules" << false << false << false << failure("user.db", F::Damaged);
        QTest::newRow("configuration table in lower case")
            << "lower-config" << false << false << false << failure("sys.db", F::Damaged);
        QTest::newRow("user folder with a quote") << "quote" << true << false << true << failure("", F::None);
    }

    void createConnection()
    {
        QFETCH(QString, setup);
        QFETCH(bool, result);
        QFETCH(bool, cannotFind);
        QFETCH(bool, tablesCreated);
        QFETCH(QString, failure);

        const QString name = setup == QLatin1String("quote") ? QStringLiteral("it's")
                                                             : QStringLiteral("case-") + setup;
        const QString program = makeInstall(name);
        const QString userDir = program + QStringLiteral("/../Data");
        QString password = DbTestFixture::password();
        if (setup == QLatin1String("no-sys"))
            QFile::remove(program + QStringLiteral("/sys.db"));
        else if (setup == QLatin1String("no-mseg"))
            QFile::remove(program + QStringLiteral("/mseg.db"));
        else if (setup == QLatin1String("no-user"))
            QFile::remove(userDir + QStringLiteral("/user.db"));
        else if (setup == QLatin1String("password"))
            password = QStringLiteral("wrong123");
        else if (setup == QLatin1String("no-rules")) {
            QFile::remove(userDir + QStringLiteral("/user.db"));
            makeDatabase(userDir + QStringLiteral("/user.db"),
                         {QStringLiteral("create table NUMBER_RULES_USER_MAP (sln_id, rule_id)")});
        } else if (setup == QLatin1String("lower-config")) {
            QFile::remove(program + QStringLiteral("/sys.db"));
            makeDatabase(program + QStringLiteral("/sys.db"),
                         {QStringLiteral("create table config (name, value)")});
        }

        const Child child = runChild(program, userDir, password);
        QCOMPARE(child.values.value(QStringLiteral("result")), QString::number(result));
        QCOMPARE(child.values.value(QStringLiteral("failure")), failure);
        QCOMPARE(child.debug.contains("Cannot Find Db File"), cannotFind);
        if (cannotFind)
            QCOMPARE(child.values.value(QStringLiteral("connection")), QStringLiteral("0"));
        else
            QVERIFY2(child.debug.trimmed().isEmpty(), child.debug.constData());

        if (!result && !cannotFind && setup != QLatin1String("password")) {
            // The user tables must not have been created: look with the right password.
            const Child check = runChild(program, userDir, DbTestFixture::password());
            QVERIFY(!check.values.value(QStringLiteral("usertables"))
                         .contains(QStringLiteral("FILE_UPLOAD")));
        }
        if (tablesCreated) {
            const QStringList tables =
                child.values.value(QStringLiteral("usertables")).split(QLatin1Char(','));
            for (const QString &table : kUserTables)
                QVERIFY2(tables.contains(table), qPrintable(table));
        }
    }

    void batchTablesOfOlderFilesAreKeyedByClientAndBatch()
    {
        const QString program = makeInstall(QStringLiteral("batches"));
        const QString userDir = program + QStringLiteral("/../Data");
        // The tables as older versions made them: keyed by the batch id alone.
        makeDatabase(userDir + QStringLiteral("/user.db"),
                     {QStringLiteral("CREATE TABLE BZJC_CHECK_DEALING( BATCH_ID VARCHAR(100) PRIMARY KEY,"
                                     "BATCH_TYPE CHAR(1),CLIENT_ID VARCHAR(100),USER_CODE VARCHAR(100), "
                                     "DETAIL VARHCAR(500),RESULT_TJ VARHCAR(500),SUBMIT_TIME VARCHAR(100),"
                                     "TF_TIME VARCHAR(100), VF_TIME VARCHAR(100),ISVERIFY CHAR(1),"
                                     "SETTLE_FEE NUMERIC,GIFT_FEE NUMERIC , NUM_COUNT INTEGER,"
                                     "DOWNLOAD_COUNT INTEGER,FINISH_COUNT INTEGER, OPT_STATUS CHAR(1) )"),
                      QStringLiteral("CREATE TABLE BZJC_CHECK_FINISHED( BATCH_ID VARCHAR(100) PRIMARY KEY,"
                                     "BATCH_TYPE CHAR(1),CLIENT_ID VARCHAR(100),USER_CODE VARCHAR(100), "
                                     "DETAIL VARHCAR(500),RESULT_TJ VARHCAR(500),SUBMIT_TIME VARCHAR(100),"
                                     "FINISH_TIME VARCHAR(100), SETTLE_FEE NUMERIC,GIFT_FEE NUMERIC , "
                                     "NUM_COUNT INTEGER,DOWNLOAD_COUNT INTEGER,FINISH_COUNT INTEGER, "
                                     "OPT_STATUS CHAR(1), ISPASS CHAR(1),ISDELIVER CHAR(1),"
                                     "DELIVER_TIME VARCHAR(100),CACHE_LOCAL_PATH VARCHAR(1000) )"),
                      QStringLiteral("insert into BZJC_CHECK_DEALING (BATCH_ID, CLIENT_ID, DETAIL) "
                                     "values ('7', 'tekh', 'running')"),
                      QStringLiteral("insert into BZJC_CHECK_FINISHED (BATCH_ID, CLIENT_ID, DETAIL) "
                                     "values ('1001', 'tekh', 'a'), ('1002', 'dukh', 'b'), ('1003', NULL, 'c')")});

        const Child first = runChild(program, userDir, DbTestFixture::password(), QStringLiteral("batches"));
        QCOMPARE(first.values.value(QStringLiteral("result")), QStringLiteral("1"));
        QCOMPARE(first.values.value(QStringLiteral("BZJC_CHECK_DEALING")), QStringLiteral("tekh|7|running"));
        QCOMPARE(first.values.value(QStringLiteral("BZJC_CHECK_FINISHED")),
                 QStringLiteral("-|1003|c,dukh|1002|b,tekh|1001|a"));
        for (const QString table : {QStringLiteral("BZJC_CHECK_DEALING_KEY"), QStringLiteral("BZJC_CHECK_FINISHED_KEY")})
            QCOMPARE(first.values.value(table), QStringLiteral("BATCH_ID,CLIENT_ID"));
        // The tables under the old key are gone.
        QVERIFY2(!first.values.value(QStringLiteral("usertables")).contains(QStringLiteral("_BY_BATCH")),
                 qPrintable(first.values.value(QStringLiteral("usertables"))));
        // A second start finds the new key and changes nothing.
        const Child second = runChild(program, userDir, DbTestFixture::password(), QStringLiteral("batches"));
        QCOMPARE(second.values, first.values);
    }

    void newProcessKeepsUserRowsAndEmptiesMemoryTables()
    {
        const QString program = makeInstall(QStringLiteral("restart"));
        const QString userDir = program + QStringLiteral("/../Data");

        const Child first = runChild(program, userDir, DbTestFixture::password(), true);
        QCOMPARE(first.values.value(QStringLiteral("result")), QStringLiteral("1"));
        QCOMPARE(first.values.value(QStringLiteral("uploads")), QStringLiteral("0"));

        const Child second = runChild(program, userDir, DbTestFixture::password());
        QCOMPARE(second.values.value(QStringLiteral("result")), QStringLiteral("1"));
        QCOMPARE(second.values.value(QStringLiteral("memoryrows")), QStringLiteral("0"));
        QCOMPARE(second.values.value(QStringLiteral("uploads")), QStringLiteral("1"));
        // Nothing new was created the second time.
        QCOMPARE(second.values.value(QStringLiteral("usertables")),
                 first.values.value(QStringLiteral("usertables")));
    }

    void aWriteIsStoredWholeOrNotAtAll_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("every statement holds") << false;
        QTest::newRow("a statement fails in the middle") << true;
    }

    // A write stores all it wrote, or nothing: one failed statement rolls back the statements
    // before it, the write says so, and the next write opens a transaction of its own.
    void aWriteIsStoredWholeOrNotAtAll()
    {
        QFETCH(bool, fails);
        emptyNumbers();
        const qlonglong uploads = DbOperation().number(QStringLiteral("select count(*) from user.FILE_UPLOAD"));
        const bool written = DbOperation::writeWhole(QStringLiteral("user.FILE_UPLOAD"), [&](DbOperation &op) {
            return op.exec(QStringLiteral("insert into tmp_number values ('1300000')"))
                   && op.exec(fails ? QStringLiteral("insert into no_such_table values (1)")
                                    : QStringLiteral("insert into tmp_number values ('1300001')"))
                   && op.exec(QStringLiteral("insert into user.FILE_UPLOAD (FILE_NAME) values ('b.txt')"));
        });
        QCOMPARE(written, !fails);
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select count(*) from tmp_number")), fails ? 0 : 2);
        QCOMPARE(op.number(QStringLiteral("select count(*) from user.FILE_UPLOAD")), uploads + (fails ? 0 : 1));
        QVERIFY(DbOperation::writeWhole(QStringLiteral("main.tmp_number"), [](DbOperation &next) {
            return next.exec(QStringLiteral("insert into tmp_number values ('1300002')"));
        }));
    }

    void aWriteNotStoredTellsWhatRefusedIt_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("code"); // SQLite's result (its primary code) that refused the write; 0 none
        QTest::newRow("a statement fails") << "statement" << 1;
        // The commit is refused: its error, not the rollback's after it.
        QTest::newRow("another program reads the file") << "held" << 5;
        QTest::newRow("the file cannot be written") << "read-only" << 8;
        // The file size limit: EFBIG, which SQLite takes for an I/O error.
        QTest::newRow("no file takes another byte") << "full" << 10;
        QTest::newRow("the write says no") << "no" << 0;
    }

    // A write not stored tells what refused it, as SQLite said it, wherever it was refused: at a
    // statement or at the commit; nothing where no statement failed.
    void aWriteNotStoredTellsWhatRefusedIt()
    {
        QFETCH(QString, fault);
        QFETCH(int, code);
        std::optional<HeldDatabase> held;
        std::optional<StorageFault> storage;
        if (fault == QLatin1String("held")) {
            held.emplace(m_fixture->userDir() + QStringLiteral("/user.db"));
            QVERIFY(held->isHeld());
        } else if (fault == QLatin1String("read-only") || fault == QLatin1String("full")) {
            storage.emplace(fault == QLatin1String("full") ? StorageFault::Full : StorageFault::ReadOnly);
            QVERIFY(storage->isActive());
        }
        QSqlError refusal;
        const bool stored = DbOperation::writeWhole(QStringLiteral("user.FILE_UPLOAD"), [&](DbOperation &op) {
            return fault != QLatin1String("no")
                   && op.exec(fault == QLatin1String("statement") ? QStringLiteral("insert into user.no_such_table values (1)")
                                                                 : QStringLiteral("insert into user.FILE_UPLOAD (FILE_NAME) values ('r.txt')"));
        }, &refusal);
        storage.reset();
        held.reset();
        QVERIFY(!stored);
        QCOMPARE(refusal.nativeErrorCode().toInt() & 0xff, code);
        QCOMPARE(refusal.type() == QSqlError::NoError, code == 0);
        QCOMPARE(DbOperation().number(QStringLiteral("select count(*) from user.FILE_UPLOAD where FILE_NAME='r.txt'")), 0);
    }

    void aStatementThatWritesAFileRunsOnlyInAWrite_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("runs");
        QTest::newRow("an insert into the user's file")
            << QStringLiteral("insert into user.FILE_UPLOAD (FILE_NAME) values ('c.txt')") << false;
        QTest::newRow("an update of the system file")
            << QStringLiteral("update sys.config set value = value where name = 'import_dir'") << false;
        QTest::newRow("a table made in the segment file")
            << QStringLiteral("create table num.READ_MADE (n integer)") << false;
        QTest::newRow("a table named without its file, found in the user's")
            << QStringLiteral("delete from FILE_UPLOAD") << false;
        QTest::newRow("an insert into the in-memory database")
            << QStringLiteral("insert into main.tmp_number values ('1300003')") << true;
        QTest::newRow("a temporary table") << QStringLiteral("create temp table if not exists READ_TEMP (n integer)") << true;
        QTest::newRow("a read") << QStringLiteral("select count(*) from user.FILE_UPLOAD") << true;
    }

    // A statement run by a read that would write a database file is refused before it touches
    // it: its wait for another program would hold the database unbounded by a write's tries,
    // and its result would go unseen. Only the in-memory tables are written outside a write.
    void aStatementThatWritesAFileRunsOnlyInAWrite()
    {
        QFETCH(QString, statement);
        QFETCH(bool, runs);
        QVERIFY(DbOperation::writeWhole(QStringLiteral("user.FILE_UPLOAD"), [](DbOperation &op) {
            return op.exec(QStringLiteral("insert into user.FILE_UPLOAD (FILE_NAME) values ('kept.txt')"));
        }));
        DbOperation op;
        const QString files = QStringLiteral("select (select count(*) from user.FILE_UPLOAD) || ' ' || "
                                             "(select count(*) from num.sqlite_master)");
        const QString before = op.text(files);
        QCOMPARE(op.exec(statement), runs);
        if (!runs)
            QCOMPARE(op.query().lastError().nativeErrorCode(), QStringLiteral("21"));
        QCOMPARE(op.text(files), before);
        // The same statement stores inside a write.
        if (!runs)
            QVERIFY(DbOperation::writeWhole(QStringLiteral("user.FILE_UPLOAD"),
                                            [&](DbOperation &write) { return write.exec(statement); }));
    }

    void batchHoldsOnePartOfItsRowsAtATime_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("one row") << 1;
        QTest::newRow("one part") << 4096;
        QTest::newRow("one part and a row") << 4097;
        QTest::newRow("a list of a heavy user") << 20000;
    }

    // A batch of many rows asks for their values a part of at most 4,096 rows at a time, so
    // that its memory stays that of one part, and stores every row.
    void batchHoldsOnePartOfItsRowsAtATime()
    {
        QFETCH(int, rows);
        int most = 0;
        int asked = 0;
        bool inOrder = true;
        QVERIFY(DbOperation::writeWhole(QStringLiteral("main.tmp_number"), [&](DbOperation &op) {
            return op.exec(QStringLiteral("delete from tmp_number"))
                   && op.execBatch(QStringLiteral("insert into tmp_number values (?)"), rows, [&](int first, int count) {
                          inOrder = inOrder && first == asked;
                          asked += count;
                          most = qMax(most, count);
                          QVariantList numbers;
                          for (int i = first; i < first + count; ++i)
                              numbers << QString::number(13000000 + i);
                          return QList<QVariantList>{numbers};
                      });
        }));
        QVERIFY(inOrder);
        QCOMPARE(asked, rows);
        QVERIFY2(most <= 4096, qPrintable(QString::number(most)));
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select count(*) from tmp_number")), rows);
    }

    void listReadInPartsReadsEveryRowInStoredOrder_data()
    {
        QTest::addColumn<int>("rows");
        // Rows of another list stored before each row of the list, and before the list.
        QTest::addColumn<int>("between");
        QTest::addColumn<int>("before");
        QTest::newRow("none") << 0 << 1 << 0;
        QTest::newRow("one row") << 1 << 1 << 0;
        QTest::newRow("one part") << 1024 << 1 << 0;
        QTest::newRow("one part and a row") << 1025 << 1 << 0;
        QTest::newRow("parts and a piece") << 3000 << 1 << 0;
        // Parts end at a stretch of the table, whatever they found in it.
        QTest::newRow("far apart") << 300 << 100 << 0;
        QTest::newRow("after a long list of another") << 50 << 0 << 20000;
    }

    // A list read a part at a time reads what one read reads, in the same order, across the
    // parts' seams; rows of another list are left out.
    void listReadInPartsReadsEveryRowInStoredOrder()
    {
        QFETCH(int, rows);
        QFETCH(int, between);
        QFETCH(int, before);
        // The list's rows stored out of the order of their texts ("a..."), others' "b...".
        const int stored = before + rows * (between + 1);
        QVERIFY(DbOperation::writeWhole(QStringLiteral("main.tmp_number"), [&](DbOperation &op) {
            return op.exec(QStringLiteral("delete from tmp_number"))
                   && op.execBatch(QStringLiteral("insert into tmp_number values (?)"), stored, [=](int first, int count) {
                          QVariantList segs;
                          for (int i = first; i < first + count; ++i) {
                              const bool listed = i >= before && (i - before) % (between + 1) == between;
                              segs << QStringLiteral("%1%2").arg(listed ? 'a' : 'b').arg((i * 7919) % 100000);
                          }
                          return QList<QVariantList>{segs};
                      });
        }));
        const QString select = QStringLiteral("select seg, length(seg) from main.tmp_number where seg like ?");
        const QStringList keys{QStringLiteral("seg"), QStringLiteral("length")};
        const QMultiMap<QString, QString> parts = DbOperation::rowsInParts(select, keys, {QStringLiteral("a%")});
        DbOperation op;
        const QMultiMap<QString, QString> whole = op.rows(select + QStringLiteral(" order by rowid"), keys,
                                                          {QStringLiteral("a%")});
        QCOMPARE(parts.size(), rows * 2);
        QCOMPARE(parts.values(QStringLiteral("seg")), whole.values(QStringLiteral("seg")));
        QCOMPARE(parts.values(QStringLiteral("length")), whole.values(QStringLiteral("length")));
    }

    void listReadInPartsOfOtherShapesReadsAsOneStatement_data()
    {
        QTest::addColumn<QString>("select");
        QTest::newRow("condition on a line of its own") << "select seg from tmp_number\nwhere seg like ?";
        QTest::newRow("condition in brackets") << "select seg from tmp_number where(seg like ?)";
        QTest::newRow("one condition or another") << "select seg from tmp_number where seg like ? or seg = 'x'";
        QTest::newRow("no condition") << "select seg from tmp_number where 1 = 1 and seg like ?";
        // Each part would apply these on its own.
        QTest::newRow("in order") << "select seg from main.tmp_number where seg like ? order by seg desc";
        QTest::newRow("limited") << "select seg from main.tmp_number where seg like ? limit 5";
        QTest::newRow("limited in a later line") << "select seg from main.tmp_number where seg like ?\nLIMIT 2000, 5";
        QTest::newRow("distinct") << "select distinct substr(seg, 1, 3) from main.tmp_number where seg like ?";
        QTest::newRow("counted") << "select count(*) from main.tmp_number where seg like ?";
        QTest::newRow("an aggregate") << "select max (seg) from main.tmp_number where seg like ?";
        QTest::newRow("grouped") << "select substr(seg, 1, 4) from main.tmp_number where seg like ? group by 1";
        QTest::newRow("a subquery") << "select seg from main.tmp_number where seg like ? and seg > (select min(seg) from main.tmp_number)";
        QTest::newRow("a compound") << "select seg from main.tmp_number where seg like ? union select 'x'";
    }

    // A statement whose condition would bind otherwise beside the parts' own, or that is not
    // of the parts' shape, reads the rows one statement reads.
    void listReadInPartsOfOtherShapesReadsAsOneStatement()
    {
        QFETCH(QString, select);
        // More rows than a part covers.
        fillNumbers(20000);
        const QStringList keys{QStringLiteral("seg")};
        const QMultiMap<QString, QString> parts = DbOperation::rowsInParts(select, keys, {QStringLiteral("13%")});
        DbOperation op;
        const QMultiMap<QString, QString> whole = op.rows(select, keys, {QStringLiteral("13%")});
        QVERIFY(!whole.isEmpty());
        QCOMPARE(parts.values(QStringLiteral("seg")), whole.values(QStringLiteral("seg")));
    }

    void listReadInPartsOfAViewOrATableWithoutRowidsReadsAsOneStatement_data()
    {
        QTest::addColumn<QString>("select");
        QTest::newRow("table without rowids") << "select k from user.PARTS_KEYED where v like ?";
        QTest::newRow("view") << "select k from temp.PARTS_VIEW where k like ?";
    }

    // A view or a table without rowids cannot be read by the rowid: it reads as one statement.
    void listReadInPartsOfAViewOrATableWithoutRowidsReadsAsOneStatement()
    {
        QFETCH(QString, select);
        fillNumbers();
        QVERIFY(DbOperation::writeWhole(QStringLiteral("user.PARTS_KEYED"), [](DbOperation &op) {
            return op.exec(QStringLiteral("drop table if exists user.PARTS_KEYED"))
                   && op.exec(QStringLiteral("create table user.PARTS_KEYED (k text primary key, v text) without rowid"))
                   && op.exec(QStringLiteral("insert into user.PARTS_KEYED select seg, seg from main.tmp_number"))
                   && op.exec(QStringLiteral("create temp view if not exists PARTS_VIEW as select seg as k from main.tmp_number"));
        }));
        const QStringList keys{QStringLiteral("k")};
        const QMultiMap<QString, QString> parts = DbOperation::rowsInParts(select, keys, {QStringLiteral("13%")});
        DbOperation op;
        const QMultiMap<QString, QString> whole = op.rows(select, keys, {QStringLiteral("13%")});
        QCOMPARE(whole.size(), 3000);
        QCOMPARE(parts, whole);
    }

    void listReadInPartsOfSparseRowidsReadsEveryRowAPartPerRows_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<int>("rows");
        // The previous merge rewrote a heavy user's rows on every pass: 1.6e9 rowids apart.
        QTest::newRow("spread over 1.6e9 rowids") << qint64(1) << qint64(1600000000) / 3000 << 3000;
        QTest::newRow("at the lowest rowids") << std::numeric_limits<qint64>::min() << qint64(7) << 3000;
        QTest::newRow("up to the highest rowid")
            << std::numeric_limits<qint64>::max() - 2999 * qint64(1000000000000000) << qint64(1000000000000000) << 3000;
        QTest::newRow("one row at the highest rowid") << std::numeric_limits<qint64>::max() << qint64(1) << 1;
    }

    // However far apart the rowids lie, the read holds every row once and goes a part per
    // 1,024 rows: its cost follows the rows, not the rowids between them.
    void listReadInPartsOfSparseRowidsReadsEveryRowAPartPerRows()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, step);
        QFETCH(int, rows);
        QVERIFY(DbOperation::writeWhole(QStringLiteral("user.PARTS_PROBE"), [&](DbOperation &op) {
            return op.exec(QStringLiteral("create table if not exists user.PARTS_PROBE (n integer, t text)"))
                   && op.exec(QStringLiteral("delete from user.PARTS_PROBE"))
                   && op.execBatch(QStringLiteral("insert into user.PARTS_PROBE(rowid, n, t) values (?, ?, ?)"), rows,
                                   [=](int from, int count) {
                                       QVariantList rowids, numbers, texts;
                                       for (int i = from; i < from + count; ++i) {
                                           rowids << first + i * step;
                                           numbers << i;
                                           texts << QStringLiteral("t%1").arg(i);
                                       }
                                       return QList<QVariantList>{rowids, numbers, texts};
                                   });
        }));
        int between = 0;
        DbOperation::setBetweenParts([&] { ++between; });
        const QStringList read = probeRead();
        DbOperation::setBetweenParts({});
        QStringList expected;
        for (int i = 0; i < rows; ++i)
            expected << QStringLiteral("%1 t%1").arg(i);
        expected.sort();
        QCOMPARE(read, expected);
        QCOMPARE(between + 1, (rows + 1023) / 1024);
    }

    void listReadInPartsKeepsRowsWhoseDeletesDidNotHold_data()
    {
        QTest::addColumn<bool>("refusedCommit");
        // More often than a read starts again.
        QTest::newRow("rolled back at every part") << false;
        // Another program reads the file: every commit of the deletes fails and rolls back.
        QTest::newRow("commit refused by another program") << true;
    }

    // Deletes behind the read that a rollback undid leave every row listed, however often.
    void listReadInPartsKeepsRowsWhoseDeletesDidNotHold()
    {
        QFETCH(bool, refusedCommit);
        fillProbe();
        std::optional<HeldDatabase> held;
        if (refusedCommit) {
            held.emplace(m_fixture->userDir() + QStringLiteral("/user.db"));
            QVERIFY(held->isHeld());
        }
        int between = 0;
        DbOperation::setBetweenParts([&] {
            ++between;
            bool deleted = false;
            // Refused by the other program's read, or rolled back by the writer itself.
            QVERIFY(!DbOperation::writeWhole(QStringLiteral("user.PARTS_PROBE"), [&](DbOperation &op) {
                deleted = op.exec(QStringLiteral("delete from user.PARTS_PROBE where rowid <= ?"), {2 * between});
                return deleted && refusedCommit;
            }));
            QVERIFY(deleted);
        });
        const QStringList read = probeRead();
        DbOperation::setBetweenParts({});
        held.reset();
        QCOMPARE(between + 1, (ProbeRows + 1023) / 1024);
        QCOMPARE(read, expectedProbe());
    }

    // A list read on a thread asked to stop (its owner goes) ends at its next part with
    // nothing, so that the owner does not wait for the whole list.
    void listReadInPartsEndsOnAThreadAskedToStop()
    {
        fillNumbers();
        const QString select = QStringLiteral("select seg from main.tmp_number where seg like ?");
        const QStringList keys{QStringLiteral("seg")};
        int read = -1;
        int readAfterStop = -1;
        QThread *thread = QThread::create([&] {
            read = DbOperation::rowsInParts(select, keys, {QStringLiteral("13%")}).size();
            QThread::currentThread()->requestInterruption();
            readAfterStop = DbOperation::rowsInParts(select, keys, {QStringLiteral("13%")}).size();
        });
        thread->start();
        QVERIFY(thread->wait(TestBound::deadline()));
        delete thread;
        QCOMPARE(read, 3000);
        QCOMPARE(readAfterStop, 0);
    }

    // The row map of a heavy user's list takes seconds to build once its last part is read: a
    // thread asked to stop then gets nothing rather than wait for it, and never a list cut short.
    void listReadInPartsAskedToStopAfterItsLastPartBuildsNoMap()
    {
        fillNumbers();
        int mapped = -1;
        int mappedAfterStop = -1;
        QThread *thread = QThread::create([&] {
            ReadInParts read(QStringLiteral("select seg from main.tmp_number where seg like ?"),
                             {QStringLiteral("seg")}, {QStringLiteral("13%")});
            if (!read.read())
                return;
            mapped = read.map().size();
            QThread::currentThread()->requestInterruption();
            mappedAfterStop = read.map().size();
        });
        thread->start();
        QVERIFY(thread->wait(TestBound::deadline()));
        delete thread;
        QCOMPARE(mapped, 3000);
        QCOMPARE(mappedAfterStop, 0);
    }

    void listReadInPartsFollowsTheWritesToItsTable_data()
    {
        QTest::addColumn<QStringList>("writes"); // made once, after the first part
        QTest::addColumn<QList<int>>("gone");    // rows (by rowid) the read must not hold
        QTest::addColumn<QList<int>>("added");
        QTest::addColumn<QList<int>>("changed"); // rows the read holds as changed
        QTest::addColumn<int>("parts");          // reads of a part in all, starts again included

        // The table holds rows 2, 4, .. 10000; the first part reads up to 2048.
        const int parts = (ProbeRows + 1023) / 1024;
        QTest::newRow("updates in place behind and ahead")
            << QStringList{"update user.PARTS_PROBE set t = 'changed' where rowid in (100, 6000)"} << QList<int>{}
            << QList<int>{} << QList<int>{6000} << parts;
        QTest::newRow("deletes behind and ahead")
            << QStringList{"delete from user.PARTS_PROBE where rowid in (100, 6000)"} << QList<int>{100, 6000}
            << QList<int>{} << QList<int>{} << parts;
        QTest::newRow("an insert ahead")
            << QStringList{"insert into user.PARTS_PROBE(rowid, n, t) values (6001, 6001, 't6001')"} << QList<int>{}
            << QList<int>{6001} << QList<int>{} << parts;
        QTest::newRow("a delete without a condition")
            << QStringList{"delete from user.PARTS_PROBE"} << probeRows() << QList<int>{} << QList<int>{} << 2;
        QTest::newRow("an insert behind")
            << QStringList{"insert into user.PARTS_PROBE(rowid, n, t) values (101, 101, 't101')"} << QList<int>{}
            << QList<int>{101} << QList<int>{} << 1 + parts;
        QTest::newRow("the last rows gone and a row in their place")
            << QStringList{"delete from user.PARTS_PROBE where rowid > 2000",
                           "insert into user.PARTS_PROBE(n, t) values (2001, 't2001')"}
            << probeRows().mid(1000) << QList<int>{2001} << QList<int>{} << 2;
        // What it deleted did not happen after all: the rows stay as read.
        QTest::newRow("deletes behind rolled back")
            << QStringList{"delete from user.PARTS_PROBE where rowid in (100, 200)", "ROLLBACK"} << QList<int>{}
            << QList<int>{} << QList<int>{} << parts;
        QTest::newRow("writes to other tables")
            << QStringList{"insert into user.FILE_UPLOAD(FILE_NAME) values ('other')",
                           "delete from user.FILE_UPLOAD", "insert into main.tmp_number values ('1390000')"}
            << QList<int>{} << QList<int>{} << QList<int>{} << parts;
    }

    // A list read in parts while its own table changes between the parts holds every row that
    // stayed once, none that went, and what came in ahead of it (or behind it, read again);
    // writes to other tables leave the read alone.
    void listReadInPartsFollowsTheWritesToItsTable()
    {
        QFETCH(QStringList, writes);
        QFETCH(QList<int>, gone);
        QFETCH(QList<int>, added);
        QFETCH(QList<int>, changed);
        QFETCH(int, parts);

        fillProbe();
        int between = 0;
        DbOperation::setBetweenParts([&] {
            if (++between > 1)
                return;
            // "ROLLBACK" ends the write rolled back.
            const bool rolledBack = writes.contains(QStringLiteral("ROLLBACK"));
            QString failed;
            QCOMPARE(DbOperation::writeWhole(QStringLiteral("user.PARTS_PROBE"),
                                             [&](DbOperation &op) {
                                                 for (const QString &sql : writes) {
                                                     if (sql == QLatin1String("ROLLBACK"))
                                                         return false;
                                                     if (!op.exec(sql)) {
                                                         failed = sql;
                                                         return false;
                                                     }
                                                 }
                                                 return true;
                                             }),
                     !rolledBack);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        });
        const QStringList read = probeRead();
        DbOperation::setBetweenParts({});

        // A row updated behind the read is held as it was read, one ahead as it is now.
        QCOMPARE(read, expectedProbe(gone, added, changed));
        QCOMPARE(between + 1, parts);
    }

    // A list read in parts while rows keep coming in behind it at every part starts again a
    // few times, then takes them as new and goes on in parts to its end: every row it began
    // with once.
    void listReadInPartsGoesOnInPartsWhileRowsComeInBehindIt()
    {
        fillProbe();
        int between = 0;
        DbOperation::setBetweenParts([&] {
            ++between;
            QVERIFY(DbOperation::writeWhole(QStringLiteral("user.PARTS_PROBE"), [&](DbOperation &op) {
                return op.exec(QStringLiteral("insert into user.PARTS_PROBE(rowid, n, t) values (?, ?, 'behind')"),
                               {2 * between - 1, 2 * between - 1});
            }));
        });
        const QStringList read = probeRead();
        DbOperation::setBetweenParts({});

        QSet<QString> once(read.cbegin(), read.cend());
        QCOMPARE(once.size(), read.size());
        for (const QString &row : expectedProbe())
            QVERIFY2(once.contains(row), qPrintable(row));
        // Parts to the end of the list after the last start, none read whole.
        QVERIFY2(between >= (ProbeRows + 1023) / 1024 && between < 3 + (ProbeRows + 1023) / 1024,
                 qPrintable(QString::number(between)));
    }

    // The window's reads asked while a list is read in parts, each with a write to another
    // table, get the database before the read's next part ends: the lock is handed over
    // between parts, and the writes do not start the read again.
    void theWindowsReadWaitsForAPartAtMost()
    {
        // Many parts, a window's read in each: one read let in by chance proves nothing.
        constexpr int Rows = 16 * 1024;
        constexpr int Windows = Rows / 1024 - 1;
        fillProbe(Rows);
        std::atomic<int> partsDone{0};
        std::atomic<int> windowsIn{0};
        std::atomic<int> waitedParts[Windows];
        for (auto &waited : waitedParts)
            waited = -1;
        std::unique_ptr<QThread> windows[Windows];
        DbOperation::setBetweenParts([&] {
            // Counted under the lock: a window that has the database sees the count of the
            // parts before it had it.
            DbLock::Holder held;
            const int part = ++partsDone;
            if (part > Windows)
                return;
            std::atomic<int> *waited = &waitedParts[part - 1];
            // Started while the lock is held, so that it waits when the next part begins.
            windows[part - 1].reset(QThread::create([&partsDone, &windowsIn, waited, part] {
                const bool written = DbOperation::writeWhole(QStringLiteral("user.FILE_UPLOAD"), [&](DbOperation &op) {
                    ++windowsIn;
                    *waited = partsDone - part;
                    return op.exec(QStringLiteral("insert into user.FILE_UPLOAD(FILE_NAME) values ('window')"))
                           && op.number(QStringLiteral("select count(*) from user.FILE_UPLOAD")) > 0;
                });
                if (!written)
                    *waited = -2;
            }));
            windows[part - 1]->start();
            // Every window not let in yet waits, this one among them.
            KOV_TRY_COMPARE(DbLock::instance().waiting(), part - windowsIn);
        });
        const QStringList read = probeRead();
        DbOperation::setBetweenParts({});
        for (auto &window : windows)
            KOV_WAIT_THREAD(*window);

        for (const auto &waited : waitedParts)
            QCOMPARE(waited.load(), 0);
        QCOMPARE(read.size(), Rows);
        // A part that a window waits for ends early.
        QVERIFY(partsDone.load() >= Windows);
    }

    void aPartEndsEarlyForAWaitingWindow_data()
    {
        QTest::addColumn<bool>("window");
        QTest::newRow("a thread the window waits for") << true;
        QTest::newRow("a thread in the background") << false;
    }

    // A window that waits while a part is read gets the database after a few rows of it, not
    // after the whole part: a heavy user's records take a part long to read on a busy machine.
    // Work in the background that waits has it after the whole part, so that the read and a
    // writer never take turns a few rows at a time.
    void aPartEndsEarlyForAWaitingWindow()
    {
        QFETCH(bool, window);
        constexpr int Rows = 3 * 1024;
        fillProbe(Rows);
        int between = 0;
        std::unique_ptr<QThread> waiter;
        std::unique_ptr<DbLock::Holder> held;
        DbOperation::setBetweenParts([&] {
            if (++between > 1) {
                held.reset();
                return;
            }
            // The thread asks while the reader holds the database, and waits for the whole of
            // the next part.
            held = std::make_unique<DbLock::Holder>();
            waiter.reset(QThread::create([window] {
                std::optional<DbLock::WaitedFor> mark;
                if (window)
                    mark.emplace();
                DbOperation().number(QStringLiteral("select count(*) from user.PARTS_PROBE"));
            }));
            waiter->start();
            KOV_TRY_COMPARE(DbLock::instance().waiting(), 1);
        });
        const QStringList read = probeRead();
        DbOperation::setBetweenParts({});
        KOV_WAIT_THREAD(*waiter);

        QCOMPARE(read.size(), Rows);
        // Whole parts: 1,024 rows, 1,024, 1,024; for the window the second cut short, one part more.
        if (window)
            QVERIFY2(between >= 3, qPrintable(QString::number(between)));
        else
            QCOMPARE(between, 2);
    }

    void aListReadInTheBackgroundWaitsForAWriteInParts_data()
    {
        QTest::addColumn<bool>("window");
        QTest::newRow("a thread in the background") << false;
        QTest::newRow("a thread the window waits for") << true;
    }

    // A list read in parts in the background (a finished tab's refresh) that starts while another
    // thread writes in parts (the sync storing the list) reads nothing until the write has ended:
    // the two never take turns. The window reads between the write's parts. Each part of the write
    // sets the first rows' text anew; the read keeps the text it read.
    void aListReadInTheBackgroundWaitsForAWriteInParts()
    {
        QFETCH(bool, window);
        fillProbe(3 * 1024);
        std::unique_ptr<QThread> reader;
        std::atomic<pid_t> readerId{0};
        std::atomic<int> readParts{0};
        QStringList read;
        DbOperation::setStepPerWritePart(true);
        DbOperation::setBetweenParts([&] {
            if (reader && QThread::currentThread() == reader.get()) {
                ++readParts;
                return;
            }
            // The window's read has a part before the write's second.
            if (window && readParts == 0)
                QVERIFY(TestBound::waitUntil([&] { return readParts > 0; }));
        });
        const bool written = DbOperation::writeInParts(QStringLiteral("user.PARTS_PROBE"), 4 * DbOperation::WriteStepItems, [&](DbOperation &op, int first, int) {
            const int part = first / DbOperation::WriteStepItems + 1;
            op.exec(QStringLiteral("update user.PARTS_PROBE set t = ? where rowid <= 2048"), {QStringLiteral("part %1").arg(part)});
            if (part > 1)
                return;
            // The read starts during the write's first part, and waits.
            reader.reset(QThread::create([&] {
                std::optional<DbLock::WaitedFor> mark;
                if (window)
                    mark.emplace();
                // Set once the thread has started: the wait seen next is the read's.
                readerId = pid_t(::syscall(SYS_gettid));
                read = probeRead();
            }));
            reader->start();
            QVERIFY(TestBound::waitUntil([&] { return readerId.load() && WriteInProgress::waitsAtLock(readerId); }));
        });
        KOV_WAIT_THREAD(*reader);
        DbOperation::setStepPerWritePart(false);
        DbOperation::setBetweenParts({});
        QVERIFY(written);
        QCOMPARE(read.size(), 3 * 1024);
        QVERIFY(read.contains(QStringLiteral("2 part %1").arg(window ? 1 : 4)));
    }

    void aReadWaitsOnlyForTheWritesUnderWayWhenItAsked_data()
    {
        QTest::addColumn<bool>("markedWhileWaiting");
        QTest::newRow("the writes under way end") << false;
        QTest::newRow("the window comes to wait for the reader") << true;
    }

    // A read in parts in the background waits for the writes in parts under way as it asks, not
    // for one begun meanwhile: writes that overlap never keep it waiting. Marked as a thread the
    // window waits for (a pass the window asked to end) it goes on at once, writes or none.
    void aReadWaitsOnlyForTheWritesUnderWayWhenItAsked()
    {
        QFETCH(bool, markedWhileWaiting);
        QSemaphore firstBegun, firstMayEnd, secondBegun, secondMayEnd;
        const auto writer = [](QSemaphore &begun, QSemaphore &mayEnd) {
            return QThread::create([&begun, &mayEnd] {
                const DbLock::WritingInParts writing;
                begun.release();
                mayEnd.acquire();
            });
        };
        std::unique_ptr<QThread> first(writer(firstBegun, firstMayEnd));
        first->start();
        firstBegun.acquire();

        std::atomic<pid_t> readerId{0};
        std::atomic_bool read{false};
        std::unique_ptr<QThread> reader(QThread::create([&] {
            readerId = pid_t(::syscall(SYS_gettid));
            DbLock::instance().waitForWritesInParts();
            read = true;
        }));
        reader->start();
        QVERIFY(TestBound::waitUntil([&] { return readerId.load() && WriteInProgress::waitsAtLock(readerId); }));
        std::unique_ptr<QThread> second(writer(secondBegun, secondMayEnd));
        second->start();
        secondBegun.acquire();
        QVERIFY(!read.load());

        std::optional<DbLock::WaitedFor> mark;
        if (markedWhileWaiting)
            mark.emplace(reader.get());
        else
            firstMayEnd.release();
        KOV_WAIT_THREAD(*reader);
        QVERIFY(read.load());
        if (markedWhileWaiting)
            firstMayEnd.release();
        secondMayEnd.release();
        KOV_WAIT_THREAD(*first);
        KOV_WAIT_THREAD(*second);
    }

    // A write part that nobody cuts short commits once it has run LongestWritePartMs: its steps
    // here take a quarter of it each by the part's clock.
    void aWritePartEndsAfterItsLongestTime()
    {
        constexpr int StepMs = DbOperation::LongestWritePartMs / 4;
        constexpr int Steps = 10;
        qint64 now = 0;
        DbOperation::setPartClock([&now] { return now; });
        QList<int> parts{0};
        const bool stored = DbOperation::writeInParts(
            QStringLiteral("main.tmp_number"), Steps * DbOperation::WriteStepItems,
            [&](DbOperation &, int, int) {
                now += StepMs;
                ++parts.last();
            },
            [&](bool) { parts << 0; });
        DbOperation::setPartClock({});
        QVERIFY(stored);
        parts.removeLast();
        const int perPart = DbOperation::LongestWritePartMs / StepMs;
        QCOMPARE(parts, QList<int>({perPart, perPart, Steps - 2 * perPart}));
    }

    void aReadWaitingForWritesInPartsGoesOnWhenItsThreadIsEnding_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("the window waits for its thread") << false;
        QTest::newRow("its thread is asked to stop") << true;
    }

    // A read in parts in the background that waits for a write in parts goes on, the write still
    // under way, once the window waits for its thread (KOVDataBase::waitFor marks it) or once the
    // thread is asked to stop: the window's wait ends with the read, not with the write.
    void aReadWaitingForWritesInPartsGoesOnWhenItsThreadIsEnding()
    {
        QFETCH(bool, stopped);
        QSemaphore begun, mayEnd;
        std::unique_ptr<QThread> writer(QThread::create([&] {
            const DbLock::WritingInParts writing;
            begun.release();
            mayEnd.acquire();
        }));
        writer->start();
        begun.acquire();
        std::atomic<pid_t> readerId{0};
        std::unique_ptr<QThread> reader(QThread::create([&] {
            readerId = pid_t(::syscall(SYS_gettid));
            DbLock::instance().waitForWritesInParts();
        }));
        reader->start();
        QVERIFY(TestBound::waitUntil([&] { return readerId.load() && WriteInProgress::waitsAtLock(readerId); }));
        bool ended;
        if (stopped) {
            reader->requestInterruption();
            ended = reader->wait(QDeadlineTimer(TestBound::remainingMs() / 2));
        } else {
            // Half the bound: the rest ends the threads of a read that waits for the write.
            ended = KOVDataBase::waitFor(reader.get(), QDeadlineTimer(TestBound::remainingMs() / 2));
        }
        QVERIFY(!writer->isFinished());
        mayEnd.release();
        KOV_WAIT_THREAD(*writer);
        KOV_WAIT_THREAD(*reader);
        QVERIFY2(ended, "the read waited for the whole write");
    }

    void aWriteInPartsOnAThreadAskedToStopEndsAfterItsStep_data()
    {
        QTest::addColumn<int>("askedInStep");
        QTest::newRow("asked before the write") << 0;
        QTest::newRow("asked in its third step") << 3;
    }

    // A write in parts on a thread asked to stop (a worker the window ends) ends after the step
    // in progress: the part is committed with it and no other begins, so that what was stored
    // stays whole for the next run; the write says it did not store everything.
    void aWriteInPartsOnAThreadAskedToStopEndsAfterItsStep()
    {
        QFETCH(int, askedInStep);
        constexpr int Steps = 10;
        emptyNumbers();
        int steps = 0;
        QList<bool> parts;
        bool written = true;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            if (askedInStep == 0)
                QThread::currentThread()->requestInterruption();
            written = DbOperation::writeInParts(
                QStringLiteral("main.tmp_number"), Steps * DbOperation::WriteStepItems,
                [&](DbOperation &op, int first, int n) {
                    for (int i = first; i < first + n; ++i)
                        op.exec(QStringLiteral("insert into tmp_number values (?)"), {QString::number(1300000 + i)});
                    if (++steps == askedInStep)
                        QThread::currentThread()->requestInterruption();
                },
                [&](bool stored) { parts << stored; });
        }));
        worker->start();
        KOV_WAIT_THREAD(*worker);
        QVERIFY(!written);
        QCOMPARE(steps, askedInStep);
        QCOMPARE(parts, askedInStep == 0 ? QList<bool>() : QList<bool>{true});
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select count(*) from tmp_number")),
                 qlonglong(askedInStep * DbOperation::WriteStepItems));
    }

    // A write in parts on a thread asked to stop begins no part, so it never waits for the file
    // another program holds: here that wait would outlast the test.
    void aWriteInPartsAskedToStopWaitsForNoFileHeldElsewhere()
    {
        fillProbe(10);
        OtherProgram other(m_fixture->userDir() + QStringLiteral("/user.db"), OtherProgram::WriteLock);
        QVERIFY(other.held());
        const BusyWait wait(TestBound::pastTheBoundMs());
        std::atomic<bool> written{true};
        std::unique_ptr<QThread> writer(QThread::create([&] {
            QThread::currentThread()->requestInterruption();
            written = DbOperation::writeInParts(
                QStringLiteral("user.PARTS_PROBE"), 1,
                [](DbOperation &op, int, int) { op.exec(QStringLiteral("update user.PARTS_PROBE set t = 'written'")); });
        }));
        writer->start();
        const bool ended = QTest::qWaitFor([&] { return writer->isFinished(); }, TestBound::remainingMs() / 2);
        other.letGo();
        KOV_WAIT_THREAD(*writer);
        QVERIFY2(ended, "the stopped write waited for the file");
        QVERIFY(!written);
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select count(*) from user.PARTS_PROBE where t = 'written'")), qlonglong(0));
    }

    // A part of a write in parts whose file another program holds past the connection's wait is
    // tried again, letting the database go between two tries: here the other program ends its
    // write once this process's window has had the database after the first try.
    void aWritePartThatFindsTheFileHeldIsTriedAgain()
    {
        fillProbe(10);
        const QString userFile = m_fixture->userDir() + QStringLiteral("/user.db");
        QSemaphore held, writerWaits, letGo;
        std::atomic<pid_t> writerId{0};
        bool written = false;
        std::unique_ptr<QThread> other(QThread::create([&] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-writer"));
                db.setDatabaseName(userFile);
                db.setPassword(DbTestFixture::password());
                QSqlQuery query(db);
                if (db.open() && query.exec(QStringLiteral("BEGIN IMMEDIATE")))
                    held.release();
                writerWaits.acquire();
                // The writer's first try has failed once the database is this thread's.
                const DbLock::Holder between;
                query.exec(QStringLiteral("COMMIT"));
                letGo.release();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other-writer"));
        }));
        other->start();
        QVERIFY(held.tryAcquire(1, TestBound::remainingMs()));
        const BusyWait wait(50);
        std::unique_ptr<QThread> writer(QThread::create([&] {
            writerId = pid_t(::syscall(SYS_gettid));
            written = DbOperation::writeInParts(
                QStringLiteral("user.PARTS_PROBE"), 1,
                [](DbOperation &op, int, int) { op.exec(QStringLiteral("update user.PARTS_PROBE set t = 'written'")); });
        }));
        writer->start();
        QVERIFY(TestBound::waitUntil([&] { return writerId.load() && WriteInProgress::waitsAtLock(writerId); }));
        writerWaits.release();
        KOV_WAIT_THREAD(*other);
        KOV_WAIT_THREAD(*writer);
        QVERIFY(letGo.tryAcquire());
        QVERIFY(written);
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select count(*) from user.PARTS_PROBE where t = 'written'")), qlonglong(10));
    }

    // The tries of a part share one bound, the waits of their begins among them: a part refused
    // through half its bound, whose begin then finds its file held by another program, gives up
    // within what is left of that bound, not after a whole bound of begins more.
    // A statement refused by this connection's own statement in progress (SQLITE_LOCKED: a table
    // dropped while a read of it goes on) fails the same however often it runs: the write fails
    // once, it is not written again and again until its bound.
    void aWriteThatLocksItselfOutFailsAtOnce()
    {
        fillProbe(10);
        const BusyWait wait(50);
        int tries = 0;
        bool written = true;
        std::unique_ptr<QThread> writer(QThread::create([&] {
            written = DbOperation::writeWhole(QStringLiteral("user.PARTS_PROBE"), [&](DbOperation &op) {
                ++tries;
                QSqlQuery reading = op.prepare(QStringLiteral("select n from user.PARTS_PROBE"));
                return DbOperation::exec(reading, {}) && reading.next()
                       && op.exec(QStringLiteral("drop table user.PARTS_PROBE"));
            });
        }));
        writer->start();
        KOV_WAIT_THREAD(*writer);
        QVERIFY(!written);
        QCOMPARE(tries, 1);
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select count(*) from user.PARTS_PROBE")), qlonglong(10));
    }

    void aPartsBeginsWaitWithinTheBoundOfItsTries()
    {
        fillProbe(10);
        OtherProgram other(m_fixture->userDir() + QStringLiteral("/user.db"), OtherProgram::WriteLock);
        QVERIFY(other.held());
        const BusyWait wait(50);
        constexpr int TriesBeforeHeld = DbOperation::BusyTries / 2;
        const QString sysFile = m_fixture->programDir() + QStringLiteral("/sys.db");
        int again = 0;
        bool sysHeld = false;
        bool written = true;
        quint64 refusedWhenHeld = 0;
        quint64 refusedAtEnd = 0;
        std::unique_ptr<QThread> writer(QThread::create([&] {
            const auto *driver = qobject_cast<const SqlCipherDriver *>(DbOperation::connection().driver());
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sys-writer"));
                db.setDatabaseName(sysFile);
                db.setPassword(DbTestFixture::password());
                QSqlQuery holding(db);
                if (db.open()) {
                    written = DbOperation::writeInParts(
                        QStringLiteral("sys.CONFIG"), 1,
                        [](DbOperation &op, int, int) { op.exec(QStringLiteral("update user.PARTS_PROBE set t = 'written'")); },
                        {}, [&](bool isAgain) {
                            if (isAgain && ++again == TriesBeforeHeld) {
                                sysHeld = holding.exec(QStringLiteral("BEGIN IMMEDIATE"));
                                refusedWhenHeld = driver->busyRefusals();
                            }
                        });
                    refusedAtEnd = driver->busyRefusals();
                    holding.exec(QStringLiteral("ROLLBACK"));
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("sys-writer"));
        }));
        writer->start();
        KOV_WAIT_THREAD(*writer);
        QVERIFY(sysHeld);
        QVERIFY(!written);
        // Every wait takes 50 ms at least: what is left of the bound holds this many.
        QVERIFY2(refusedAtEnd - refusedWhenHeld <= quint64(DbOperation::BusyTries - TriesBeforeHeld + 1),
                 qPrintable(QStringLiteral("%1 begins refused").arg(refusedAtEnd - refusedWhenHeld)));
    }

    // A part whose commit finds the file read by another program waits a short while only, as
    // its commit holds SQLite's pending lock, which keeps every new reader out: it rolls back,
    // lets readers in and is written again. A third program reading over and over meanwhile,
    // each read waiting a few of the commit's waits at most, is never refused, however long the
    // reader before it holds its read (here until the part has been refused twice); the part is
    // stored once.
    void aPartWhoseCommitFindsTheFileReadLetsOtherReadersIn()
    {
        fillProbe(10);
        const QString userFile = m_fixture->userDir() + QStringLiteral("/user.db");
        OtherProgram holder(userFile, OtherProgram::Read);
        QVERIFY(holder.held());
        const BusyWait wait(2000);
        // Its reads wait a few of the commit's waits: as long as one commit holds the pending
        // lock, not as long as commits tried again and again with their transaction open.
        OtherProgram reader(userFile, OtherProgram::Reads, 5 * SqlCipherDriver::busyCommitWaitMs());
        QVERIFY(reader.held());
        std::atomic<int> again{0};
        std::atomic<bool> written{false};
        std::unique_ptr<QThread> writer(QThread::create([&] {
            written = DbOperation::writeInParts(
                QStringLiteral("user.PARTS_PROBE"), 1,
                [](DbOperation &op, int, int) {
                    op.exec(QStringLiteral("insert into user.PARTS_PROBE(n, t) values (0, 'written')"));
                },
                {}, [&](bool isAgain) { again += isAgain; });
        }));
        writer->start();
        const bool refusedTwice = TestBound::waitUntil([&] { return again.load() >= 2 || writer->isFinished(); });
        const int servedMeanwhile = reader.served();
        holder.letGo();
        KOV_WAIT_THREAD(*writer);
        reader.letGo();
        QVERIFY(refusedTwice);
        QVERIFY2(reader.refused() == 0, qPrintable(reader.refusal()));
        QVERIFY(servedMeanwhile > 1);
        QVERIFY(written);
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select count(*) from user.PARTS_PROBE where t = 'written'")), qlonglong(1));
    }

    // A commit that finds the file read waits the first fiftieth of its wait even while the
    // window waits for the database: it holds the pending lock, so a reader that lets go for a
    // moment (another program resetting its statement every millisecond) cannot take the file
    // back, and the commit takes it. Cut short at its first look, such a commit took the file
    // only where its one try met that moment, and a pass beside such a reader, its window
    // reading every 50 ms, ran out its bound. Here that fiftieth is the test's whole time.
    void aCommitThatFindsTheFileReadTakesItAsTheReaderLetsGoWhileTheWindowWaits()
    {
        fillProbe(10);
        OtherProgram holder(m_fixture->userDir() + QStringLiteral("/user.db"), OtherProgram::Read);
        QVERIFY(holder.held());
        const BusyWait wait(1000 * TestBound::remainingMs());
        const SqlCipherDriver &driver = *qobject_cast<const SqlCipherDriver *>(DbOperation::connection().driver());
        const quint64 looks = driver.busyLooks();
        const quint64 refused = driver.busyRefusals();
        std::atomic<int> again{0};
        std::atomic<bool> written{false}, windowHad{false};
        std::unique_ptr<QThread> writer(QThread::create([&] {
            written = DbOperation::writeInParts(
                QStringLiteral("user.PARTS_PROBE"), 1,
                [](DbOperation &op, int, int) {
                    op.exec(QStringLiteral("insert into user.PARTS_PROBE(n, t) values (0, 'written')"));
                },
                {}, [&](bool isAgain) { again += isAgain; });
        }));
        writer->start();
        QVERIFY(TestBound::waitUntil([&] { return driver.busyLooks() > looks || writer->isFinished(); }));
        std::unique_ptr<QThread> window(QThread::create([&] {
            const DbLock::WaitedFor mark;
            DbOperation op;
            op.number(QStringLiteral("select 1"));
            windowHad = true;
        }));
        window->start();
        const bool windowWaited = TestBound::waitUntil([&] { return DbLock::instance().windowWaiting() || windowHad.load(); });
        // Looks made while the window waits: the commit still waits for the file.
        const quint64 seen = driver.busyLooks();
        const bool waitedOn = TestBound::waitUntil([&] { return driver.busyLooks() > seen + 1 || driver.busyRefusals() > refused; });
        // A commit that gave way pauses as long as its wait: asked to stop, it tries no more.
        const quint64 refusedMeanwhile = driver.busyRefusals() - refused;
        if (refusedMeanwhile > 0)
            writer->requestInterruption();
        holder.letGo();
        KOV_WAIT_THREAD(*writer);
        KOV_WAIT_THREAD(*window);
        QVERIFY(windowWaited);
        QVERIFY(waitedOn);
        QCOMPARE(refusedMeanwhile, quint64(0));
        QCOMPARE(again.load(), 0);
        QVERIFY(written);
        QVERIFY(windowHad);
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select count(*) from user.PARTS_PROBE where t = 'written'")), qlonglong(1));
    }

    // A read of the background waits for a file another program holds for the driver's whole
    // wait, the window waiting for the database or not: only a write, which is written again,
    // gives way. A read that gave way would end with nothing read, and its caller could not
    // tell an empty list from a refused one.
    void aReadOfTheBackgroundWaitsForItsFileWhileTheWindowWaits()
    {
        fillProbe(10);
        OtherProgram other(m_fixture->userDir() + QStringLiteral("/user.db"), OtherProgram::Exclusive);
        QVERIFY(other.held());
        const BusyWait wait(TestBound::remainingMs());
        const SqlCipherDriver &driver = *qobject_cast<const SqlCipherDriver *>(DbOperation::connection().driver());
        const quint64 refused = driver.busyRefusals();
        std::atomic<qlonglong> read{-1};
        std::unique_ptr<QThread> reader(QThread::create([&] {
            DbOperation op;
            read = op.number(QStringLiteral("select count(*) from user.PARTS_PROBE"));
        }));
        const quint64 looks = driver.busyLooks();
        reader->start();
        QVERIFY(TestBound::waitUntil([&] { return driver.busyLooks() > looks + 1 || reader->isFinished(); }));
        std::unique_ptr<QThread> window(QThread::create([] {
            const DbLock::WaitedFor mark;
            DbOperation op;
            op.number(QStringLiteral("select 1"));
        }));
        window->start();
        // A read that gave way at once let the window in.
        QVERIFY(TestBound::waitUntil([&] { return DbLock::instance().windowWaiting() || reader->isFinished(); }));
        // Looks made while the window waits, each of which asked whether to give way.
        const quint64 seen = driver.busyLooks();
        QVERIFY(TestBound::waitUntil([&] { return driver.busyLooks() > seen + 1 || reader->isFinished(); }));
        other.letGo();
        KOV_WAIT_THREAD(*reader);
        KOV_WAIT_THREAD(*window);
        QCOMPARE(read.load(), qlonglong(10));
        QCOMPARE(driver.busyRefusals(), refused);
    }

    // The window's write waits for a file another program holds for its one wait, even where a
    // thread the window waits for comes to wait for the database meanwhile: were it to give
    // way, the two would hand the database to each other while the file stays held. It is
    // stored in its one try once the other program lets go.
    void theWindowsWriteWaitsForItsFileBesideAThreadItWaitsFor()
    {
        fillProbe(10);
        OtherProgram other(m_fixture->userDir() + QStringLiteral("/user.db"), OtherProgram::WriteLock);
        QVERIFY(other.held());
        const BusyWait wait(TestBound::remainingMs());
        const SqlCipherDriver &driver = *qobject_cast<const SqlCipherDriver *>(DbOperation::connection().driver());
        const quint64 refused = driver.busyRefusals();
        std::atomic<bool> windowWaited{false};
        std::unique_ptr<QThread> waitedFor(QThread::create([] {
            const DbLock::WaitedFor mark;
            DbOperation op;
            op.number(QStringLiteral("select 1"));
        }));
        const quint64 looks = driver.busyLooks();
        std::unique_ptr<QThread> conductor(QThread::create([&] {
            // The window's write waits for the file; then a thread it waits for waits for the
            // database, while the write looks again.
            if (TestBound::waitUntil([&] { return driver.busyLooks() > looks + 1; })) {
                waitedFor->start();
                // A write that gave way at once let that thread in.
                windowWaited = TestBound::waitUntil(
                    [&] { return DbLock::instance().windowWaiting() || driver.busyRefusals() != refused; });
                const quint64 seen = driver.busyLooks();
                TestBound::waitUntil([&] { return driver.busyLooks() > seen + 1 || driver.busyRefusals() != refused; });
            }
            other.letGo();
        }));
        conductor->start();
        const bool written = DbOperation::writeWhole(QStringLiteral("user.PARTS_PROBE"), [](DbOperation &op) {
            return op.exec(QStringLiteral("update user.PARTS_PROBE set t = 'window'"));
        });
        KOV_WAIT_THREAD(*conductor);
        KOV_WAIT_THREAD(*waitedFor);
        QVERIFY(windowWaited);
        QVERIFY(written);
        QCOMPARE(driver.busyRefusals(), refused);
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select count(*) from user.PARTS_PROBE where t = 'window'")), qlonglong(10));
    }

    void aWriteThatReadsFirstWaitsForItsFileAsItBegins_data()
    {
        QTest::addColumn<bool>("window");
        QTest::newRow("the window's write") << true;
        QTest::newRow("a write of the background") << false;
    }

    // A write whose first statement reads, beside another program that writes its file, waits
    // for the file's write lock as it begins and is stored in its one try once the other program
    // lets go. Begun as a read, it would read beside the other program and SQLite would refuse its
    // first change at once, without a wait (a transaction that has read cannot wait for a writer):
    // rolled back, it would be written again and again, its reads made again each time, holding
    // the file against the other program's commit as it read.
    void aWriteThatReadsFirstWaitsForItsFileAsItBegins()
    {
        QFETCH(bool, window);
        fillProbe(10);
        OtherProgram other(m_fixture->userDir() + QStringLiteral("/user.db"), OtherProgram::WriteLock);
        QVERIFY(other.held());
        const BusyWait wait(TestBound::remainingMs());
        const SqlCipherDriver &driver = *qobject_cast<const SqlCipherDriver *>(DbOperation::connection().driver());
        const quint64 refused = driver.busyRefusals();
        const quint64 looks = driver.busyLooks();
        // The other program lets go once the write waits for the file, or once it was refused.
        std::unique_ptr<QThread> conductor(QThread::create([&] {
            TestBound::waitUntil([&] { return driver.busyLooks() > looks + 1 || driver.busyRefusals() != refused; });
            other.letGo();
        }));
        conductor->start();
        std::atomic<int> tries{0};
        std::atomic<bool> written{false};
        const auto write = [&] {
            written = DbOperation::writeWhole(QStringLiteral("user.PARTS_PROBE"), [&](DbOperation &op) {
                ++tries;
                const qlonglong rows = op.number(QStringLiteral("select count(*) from user.PARTS_PROBE"));
                return rows > 0
                       && op.exec(QStringLiteral("insert into user.PARTS_PROBE(n, t) values (?, 'after a read')"), {rows});
            });
        };
        if (window) {
            write();
        } else {
            std::unique_ptr<QThread> writer(QThread::create(write));
            writer->start();
            KOV_WAIT_THREAD(*writer);
        }
        KOV_WAIT_THREAD(*conductor);
        QVERIFY(written);
        QCOMPARE(driver.busyRefusals(), refused);
        QCOMPARE(tries.load(), 1);
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select n from user.PARTS_PROBE where t = 'after a read'")), qlonglong(10));
    }

    // Another program that keeps its read open between its reads lets a commit in now and then:
    // each part of a write is stored after a few refusals. The refusals of all the parts count
    // against one bound, so the write ends within it, not stored, rather than going on a part at
    // a time without end; every part it stored stays whole.
    void aWriteEndsWithinOneBoundOfRefusalsWhateverAReaderDoesBetweenThem()
    {
        constexpr int RefusalsAPart = 4;
        constexpr int Parts = 1000;
        fillProbe(10);
        const BusyWait wait(50);
        bool written = true;
        bool readHeld = false;
        std::unique_ptr<QThread> writer(QThread::create([&] {
            const QString name = QStringLiteral("reader-between-parts");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(m_fixture->userDir() + QStringLiteral("/user.db"));
                db.setPassword(DbTestFixture::password());
                QSqlQuery reading(db);
                const auto holdRead = [&] {
                    readHeld = reading.exec(QStringLiteral("BEGIN"))
                               && reading.exec(QStringLiteral("select count(*) from PARTS_PROBE")) && reading.next();
                    reading.finish();
                };
                if (db.open())
                    holdRead();
                // The other program reads again before each part, and lets a commit in after a
                // few refusals of each.
                DbOperation::setBetweenParts([&] { holdRead(); });
                DbOperation::setStepPerWritePart(true);
                int refusals = 0;
                // A part of one step, a row a step.
                written = DbOperation::writeInParts(
                    QStringLiteral("user.PARTS_PROBE"), Parts * DbOperation::WriteStepItems,
                    [](DbOperation &op, int first, int) {
                        op.exec(QStringLiteral("insert into user.PARTS_PROBE(n, t) values (?, 'bounded')"), {first});
                    },
                    {},
                    [&](bool again) {
                        refusals = again ? refusals + 1 : 0;
                        if (refusals == RefusalsAPart)
                            reading.exec(QStringLiteral("COMMIT"));
                    });
                DbOperation::setStepPerWritePart(false);
                DbOperation::setBetweenParts({});
                reading.exec(QStringLiteral("COMMIT"));
            }
            QSqlDatabase::removeDatabase(name);
        }));
        writer->start();
        KOV_WAIT_THREAD(*writer);
        QVERIFY(readHeld);
        QVERIFY(!written);
        DbOperation op;
        const qlonglong parts = op.number(QStringLiteral("select count(*) from user.PARTS_PROBE where t = 'bounded'"));
        QVERIFY2(parts > 0 && parts < Parts, qPrintable(QString::number(parts)));
        QCOMPARE(op.number(QStringLiteral("select count(distinct n) from user.PARTS_PROBE where t = 'bounded'")), parts);
    }

    void aBackgroundPartGivesWayToTheWindow_data()
    {
        QTest::addColumn<int>("hold");
        QTest::addColumn<QString>("writtenTable");
        QTest::newRow("write lock held, met as the part begins")
            << int(OtherProgram::WriteLock) << QStringLiteral("user.PARTS_PROBE");
        // The part takes the lock of another file as it begins.
        QTest::newRow("write lock held, met by a statement of a step")
            << int(OtherProgram::WriteLock) << QStringLiteral("main.tmp_number");
        QTest::newRow("read held, met by the commit") << int(OtherProgram::Read) << QStringLiteral("user.PARTS_PROBE");
    }

    // A part of the background that waits for a file another program holds gives way as soon as
    // the window waits for the database: the window reads, then the part is rolled back and
    // written again from its first item, each row once. The driver's wait here outlasts the
    // window's; the other program lets go once the window has read.
    void aBackgroundPartGivesWayToTheWindow()
    {
        QFETCH(int, hold);
        QFETCH(QString, writtenTable);
        constexpr int Rows = 3 * DbOperation::WriteStepItems;
        fillProbe(10);
        OtherProgram other(m_fixture->userDir() + QStringLiteral("/user.db"), OtherProgram::Hold(hold));
        QVERIFY(other.held());
        const int windowBound = TestBound::remainingMs() / 4;
        const BusyWait wait(2 * windowBound);
        std::atomic<pid_t> writerId{0};
        std::atomic<bool> written{false}, windowHad{false};
        QList<bool> parts;
        std::unique_ptr<QThread> writer(QThread::create([&] {
            writerId = pid_t(::syscall(SYS_gettid));
            written = DbOperation::writeInParts(
                writtenTable, Rows,
                [](DbOperation &op, int first, int n) {
                    for (int i = first; i < first + n; ++i)
                        op.exec(QStringLiteral("insert into user.PARTS_PROBE(n, t) values (?, 'written')"), {i});
                },
                [&](bool stored) { parts << stored; });
        }));
        writer->start();
        QVERIFY(TestBound::waitUntil([&] { return writerId.load() && WriteInProgress::waitsAtLock(writerId); }));
        std::unique_ptr<QThread> window(QThread::create([&] {
            const DbLock::WaitedFor mark;
            DbOperation op;
            op.number(QStringLiteral("select count(*) from user.PARTS_PROBE"));
            windowHad = true;
        }));
        window->start();
        const bool served = QTest::qWaitFor([&] { return windowHad.load(); }, windowBound);
        other.letGo();
        KOV_WAIT_THREAD(*writer);
        KOV_WAIT_THREAD(*window);
        QVERIFY2(served, "the window waited for the background's wait for the file");
        QVERIFY(written);
        QVERIFY(!parts.contains(false));
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select count(*) from user.PARTS_PROBE where t = 'written'")), qlonglong(Rows));
        QCOMPARE(op.number(QStringLiteral("select count(distinct n) from user.PARTS_PROBE where t = 'written'")),
                 qlonglong(Rows));
    }

    void aWriteInPartsInsideATransactionWritesInIt_data()
    {
        QTest::addColumn<bool>("committed");
        QTest::newRow("the transaction commits") << true;
        QTest::newRow("the transaction rolls back") << false;
    }

    // A write in parts inside a transaction of the caller's writes every step in it, as one
    // part, and says so: the caller's commit stores the rows, its rollback undoes them.
    void aWriteInPartsInsideATransactionWritesInIt()
    {
        QFETCH(bool, committed);
        constexpr int Rows = 3 * DbOperation::WriteStepItems;
        emptyNumbers();
        QList<bool> parts;
        bool written = false;
        qlonglong inside = 0;
        const bool stored = DbOperation::writeWhole(QStringLiteral("main.tmp_number"), [&](DbOperation &outer) {
            written = DbOperation::writeInParts(
                QStringLiteral("main.tmp_number"), Rows,
                [](DbOperation &op, int first, int n) {
                    for (int i = first; i < first + n; ++i)
                        op.exec(QStringLiteral("insert into tmp_number values (?)"), {QString::number(1300000 + i)});
                },
                [&](bool part) { parts << part; });
            inside = outer.number(QStringLiteral("select count(*) from tmp_number"));
            return committed;
        });
        QCOMPARE(stored, committed);
        QVERIFY(written);
        QCOMPARE(parts, QList<bool>{true});
        QCOMPARE(inside, qlonglong(Rows));
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select count(*) from tmp_number")), qlonglong(committed ? Rows : 0));
    }

    // Another program reading user.db keeps a commit from taking the file past the write's
    // bound: the write says it was not stored, and its failed commit ends its transaction (left
    // open, every later operation would run inside it and nothing more would be stored).
    void aWriteRefusedPastItsBoundSaysSoAndEndsItsTransaction()
    {
        const BusyWait wait(50);
        const auto regions = [] {
            QStringList regions;
            for (const QStringList &row : KOVDataBase::getAllBuildHistory())
                regions.append(row.value(1));
            return regions;
        };
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            reader.setDatabaseName(m_fixture->userDir() + QStringLiteral("/user.db"));
            reader.setPassword(DbTestFixture::password());
            QVERIFY(reader.open());
            QSqlQuery read(reader);
            QVERIFY(read.exec(QStringLiteral("BEGIN")));
            QVERIFY(read.exec(QStringLiteral("select count(*) from NUMBER_BUILD_HISTORY")) && read.next());
            read.finish();

            QVERIFY(!KOVDataBase::addBuildSolution(QStringLiteral("2024-01-01"), QStringLiteral("提交失败"), 1,
                                                   QStringLiteral("1380000"), QString()));
            QVERIFY(DbOperation::writeWhole(QStringLiteral("main.tmp_number"), [](DbOperation &) { return true; }));
            QVERIFY(read.exec(QStringLiteral("COMMIT")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        QVERIFY(!regions().contains(QStringLiteral("提交失败")));

        QVERIFY(KOVDataBase::addBuildSolution(QStringLiteral("2024-01-02"), QStringLiteral("之后"), 1,
                                              QStringLiteral("1380000"), QString()));
        QVERIFY(regions().contains(QStringLiteral("之后")));
    }

    void operationsFromSeveralThreadsDoNotInterleave()
    {
        emptyNumbers();

        const int rowsPerThread = 200;
        std::atomic_int failures{0};
        auto work = [&](int id) {
            for (int i = 0; i < rowsPerThread; ++i) {
                const QString seg = QStringLiteral("%1%2").arg(id).arg(i, 6, 10, QLatin1Char('0'));
                // Two statements of one transaction: no other thread's rows may come between.
                const bool written = DbOperation::writeWhole(QStringLiteral("main.tmp_number"), [&](DbOperation &op) {
                    const qlonglong before = op.number(QStringLiteral("select count(*) from tmp_number"));
                    return op.exec(QStringLiteral("insert into tmp_number values (?)"), {seg})
                           && op.number(QStringLiteral("select count(*) from tmp_number")) == before + 1;
                });
                if (!written)
                    ++failures;
            }
        };
        QVERIFY(onFiveThreads([&](int id) { work(id + 1); }));

        QCOMPARE(failures.load(), 0);
        DbOperation op;
        QCOMPARE(op.number(QStringLiteral("select count(*) from tmp_number")), 5 * rowsPerThread);
        QCOMPARE(op.number(QStringLiteral("select count(distinct seg) from tmp_number")),
                 5 * rowsPerThread);
    }

    // Upload-queue writes and reads, and the grouping operations that share the in-memory
    // table tmp_number, from four workers and this thread at once: every row arrives, and
    // each grouping sees only its own segments.
    void exportedOperationsFromSeveralThreadsDoNotInterleave()
    {
        const QString module = QStringLiteral("bzjc");
        const QString user = QStringLiteral("u1");
        const QList<QStringList> segmentLists = {
            {QStringLiteral("1340000"), QStringLiteral("1390001")},
            {QStringLiteral("1390001"), QStringLiteral("1770000")},
            {QStringLiteral("1500000")},
            {QStringLiteral("1340000"), QStringLiteral("1500000"), QStringLiteral("1770000")},
            {QStringLiteral("1390000")},
        };
        QList<QMap<QString, QString>> provinces;
        QList<QMap<QString, QString>> cities;
        for (const QStringList &segments : segmentLists) {
            provinces.append(KOVDataBase::groupSegmentIntoProvince(segments));
            cities.append(KOVDataBase::groupSegmentIntoCity(segments));
            QVERIFY(!provinces.last().isEmpty());
        }

        const int rowsPerThread = 60;
        std::atomic_int failures{0};
        auto work = [&](int id) {
            const QString client = QStringLiteral("c%1").arg(id);
            for (int i = 0; i < rowsPerThread; ++i) {
                const QString name = QStringLiteral("%1-%2.txt").arg(id).arg(i);
                if (KOVDataBase::addFileUpload(module, client, user, name, QStringLiteral("/tmp/") + name,
                                               QStringLiteral("1"), QStringLiteral("1"), QString())
                    != 0)
                    ++failures;
                const QStringList names =
                    KOVDataBase::getAllUpload(module, client, user).values(QStringLiteral("filename"));
                if (names.size() != i + 1 || !names.contains(name))
                    ++failures;
                if (KOVDataBase::groupSegmentIntoProvince(segmentLists.at(id)) != provinces.at(id))
                    ++failures;
                if (KOVDataBase::groupSegmentIntoCity(segmentLists.at(id)) != cities.at(id))
                    ++failures;
            }
        };
        QVERIFY(onFiveThreads(work));

        QCOMPARE(failures.load(), 0);
        for (int id = 0; id < 5; ++id) {
            const QMultiMap<QString, QString> rows =
                KOVDataBase::getAllUpload(module, QStringLiteral("c%1").arg(id), user);
            QCOMPARE(rows.values(QStringLiteral("fileid")).size(), rowsPerThread);
        }
    }

    // Another thread's operation waits until the exclusive work has returned; the work's
    // answer is passed on.
    void exclusiveWorkHoldsOperationsBack()
    {
        QVERIFY(KOVDataBase::updateExportDir(QStringLiteral("before")));
        std::atomic_bool written{false};
        std::atomic_bool stored{false};
        std::unique_ptr<QThread> writer;
        const bool heldBack = KOVDataBase::runExclusive([&] {
            writer.reset(QThread::create([&] {
                stored = KOVDataBase::updateExportDir(QStringLiteral("after"));
                written = true;
            }));
            writer->start();
            return !writer->wait(300) && !written;
        });
        QVERIFY(heldBack);
        KOV_WAIT_THREAD(*writer);
        QVERIFY(stored);
        QCOMPARE(KOVDataBase::getExportDir(), QStringLiteral("after"));
        QVERIFY(!KOVDataBase::runExclusive([] { return false; }));
    }

    void productConstants()
    {
        QCOMPARE(KOVDataBase::getProductName(), QStringLiteral("Halvane2021"));
        QCOMPARE(KOVDataBase::getAppVersion(), QStringLiteral("7.8.6"));
        QCOMPARE(KOVDataBase::getAppVersion2(), KOVDataBase::getAppVersion());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child"))
        return runChild(args.mid(2));
    TestKOVDataBase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_KOVDataBase.moc"
