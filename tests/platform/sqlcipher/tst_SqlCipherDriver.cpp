#include <sqlcipher/SqlCipherDriver.h>

#include <BusyWait.h>
#include <TestBound.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWebPage>
#include <QtTest>

// The system SQLite's types; its functions are taken from the copy QtWebKit loaded.
#include <sqlite3.h>

#include <atomic>
#include <memory>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A quote inside tests that the password is never pasted into SQL unescaped.
const QString kPassword = QStringLiteral("k3y'Pass");
// Differs from kPassword only in the case of one letter, so a connection opened with it must still
// fail on every file that kPassword encrypted.
const QString kOtherPassword = QStringLiteral("k3y'pass");

// The times this thread has slept so far (each look of a busy wait sleeps once).
qint64 voluntarySwitches()
{
    // Reads this thread's own task entry rather than /proc/self/status, so that only switches of
    // the calling thread are counted.
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(::syscall(SYS_gettid)));
    // -1 means the count could not be read; aBusyWaitLooksAgainEveryMillisecond checks for that.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Every real line ends in '\n' and so is non-empty; the empty result of readLine marks the end
    // of the file.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return -1;
}

// Whether the thread of that kernel id sleeps now, as a busy wait does between two looks.
bool sleepsNow(pid_t thread)
{
    // The first field of this file is the number of the system call the thread is blocked in.
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(thread));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A thread that is not inside a system call shows a first field that matches neither sleep
    // number, so the result is false.
    const QByteArray call = file.readLine().split(' ').value(0).trimmed();
    // Both sleep calls are accepted because a sleeping thread may be blocked in either one.
    return call == QByteArray::number(SYS_nanosleep) || call == QByteArray::number(SYS_clock_nanosleep);
}

// The result of Connection::run, kept by value so a test can compare it after the query is gone.
struct Outcome
{
    // True only if prepare, exec and every step succeeded and the query reports no error
    // afterwards.
    bool ok = false;
    QStringList rows; // columns joined by "|"
    QSqlError error;
};

// One connection through the "QSQLITE" name, closed and removed with its scope.
class Connection
{
public:
    // The name comes from a counter that is never decremented, so several connections can exist at
    // once and no name is used twice in a run. The result of open is not checked here; tests call
    // isOpen or isOpenError themselves.
    Connection(const QString &databaseName, const QString &password)
        : m_name(QStringLiteral("connection%1").arg(++s_count))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(databaseName);
        m_db.setPassword(password);
        m_db.open();
    }
    // Closes the connection, then drops the held handle, and only then removes the name. Qt warns
    // if a connection is removed while a QSqlDatabase copy of it is still alive.
    ~Connection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    QSqlDatabase &db() { return m_db; }

    // Prepares sql, binds values by position in order, executes it, and collects every result row
    // as its columns' text joined by '|'. A statement without results gives no rows.
    Outcome run(const QString &sql, const QVariantList &values = QVariantList())
    {
        Outcome outcome;
        QSqlQuery query(m_db);
        outcome.ok = query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(value);
        // exec runs only when prepare succeeded, so a failing prepare leaves the error that
        // prepare set.
        outcome.ok = outcome.ok && query.exec();
        while (outcome.ok && query.next()) {
            QStringList columns;
            // The column count is read again for each row, so a row of a SELECT with zero columns
            // gives an empty string.
            for (int i = 0; i < query.record().count(); ++i)
                columns.append(query.value(i).toString());
            outcome.rows.append(columns.join(QLatin1Char('|')));
        }
        // The error is read after all rows are stepped, so an error raised while stepping also
        // makes ok false.
        outcome.error = query.lastError();
        outcome.ok = outcome.ok && !outcome.error.isValid();
        return outcome;
    }

private:
    static int s_count;
    QString m_name;
    QSqlDatabase m_db;
};

int Connection::s_count = 0;

// The system SQLite as QtWebKit loaded it into this process.
class SystemSqlite
{
public:
    // RTLD_NOLOAD returns a handle only if the library is already in the process and never loads
    // it, so isLoaded shows whether QtWebKit brought it in.
    SystemSqlite()
        : m_handle(dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD))
    {
    }
    ~SystemSqlite()
    {
        // dlclose only drops the reference this object took and leaves the library loaded for
        // QtWebKit.
        if (m_handle)
            dlclose(m_handle);
    }

    bool isLoaded() const { return m_handle; }

    QString version() const
    {
        // The function is looked up through this handle, so the call goes to the system copy and
        // not to the driver's library, which has the same symbol names.
        return QString::fromLatin1(function<decltype(&sqlite3_libversion)>("sqlite3_libversion")());
    }

    // Result code of reading the file's master table.
    int readMasterTable(const QString &file) const
    {
        const auto open = function<decltype(&sqlite3_open_v2)>("sqlite3_open_v2");
        const auto exec = function<decltype(&sqlite3_exec)>("sqlite3_exec");
        const auto close = function<decltype(&sqlite3_close)>("sqlite3_close");
        sqlite3 *db = nullptr;
        // The file is opened read-only so the check cannot change it. close runs even when open
        // fails, because sqlite3_open_v2 can return a handle on failure and sqlite3_close accepts
        // null.
        int rc = open(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK)
            rc = exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
        close(db);
        return rc;
    }

private:
    template <typename Function>
    Function function(const char *name) const
    {
        return reinterpret_cast<Function>(dlsym(m_handle, name));
    }

    void *m_handle;
};

// The rows initTestCase inserts, in order of b. The non-ASCII text checks that text survives the
// encoding round trip.
const QStringList kRows = {QStringLiteral("first|1"), QStringLiteral("zweite ü|2")};

// Returns the first 16 bytes, or an empty array if the file cannot be opened. A plain SQLite file
// starts with "SQLite format 3".
QByteArray fileStart(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
}

} // namespace

class tst_SqlCipherDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void servesQSqliteWithSqlCipher();
    void fileIsEncrypted_data() { addFileRows(); }
    void fileIsEncrypted();
    void reopensOnlyWithItsPassword_data() { addFileRows(); }
    void reopensOnlyWithItsPassword();
    void sqlcipherProgramReadsIt_data() { addFileRows(); }
    void sqlcipherProgramReadsIt();
    void systemSqliteCannotReadIt_data() { addFileRows(); }
    void systemSqliteCannotReadIt();
    void attachStatements_data();
    void attachStatements();
    void bindingRoundTrips_data();
    void bindingRoundTrips();
    void execBatch_data();
    void execBatch();
    void transactionKeepsStatementsAroundAFailure_data();
    void transactionKeepsStatementsAroundAFailure();
    void queriesOnOneConnection();
    void errorsCarrySqliteMessage_data();
    void errorsCarrySqliteMessage();
    void openFailsOnUnreachableFile();
    void aBusyWaitLooksAgainEveryMillisecond();
    void eachBusyWaitIsTimedFromItsOwnStart();
    void aPragmaThatWritesAFileRunsOnlyInATransaction_data();
    void aPragmaThatWritesAFileRunsOnlyInATransaction();

private:
    void addFileRows();
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Holds every file the tests make. It is removed with the test object.
    QTemporaryDir m_dir;
    SystemSqlite m_systemSqlite;
};

void tst_SqlCipherDriver::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Referring to a QtWebKit symbol ties the test to that library, whose loading brings in the
    // system SQLite that m_systemSqlite looked for when it was built.
    QCOMPARE(QWebPage::staticMetaObject.className(), "QWebPage");
    QVERIFY2(m_systemSqlite.isLoaded(), "QtWebKit should have brought the system SQLite");

    // Registered twice: every connection below must still work after a repeated registration.
    SqlCipherDriver::registerAsQSqlite();
    SqlCipherDriver::registerAsQSqlite();

    {
        // attached.db is made through ATTACH to an in-memory main, so it gets the key the
        // connection was opened with, as the attached rows of the file tests expect.
        Connection memory(QStringLiteral(":memory:"), kPassword);
        QVERIFY(memory.db().isOpen());
        const QString attach = QStringLiteral("ATTACH DATABASE '%1' AS enc").arg(path("attached.db"));
        for (const QString &sql : {attach, QStringLiteral("create table enc.t(a text, b integer)"),
                                   QStringLiteral("insert into enc.t values('first', 1)"),
                                   QStringLiteral("insert into enc.t values('zweite ü', 2)")}) {
            const Outcome outcome = memory.run(sql);
            QVERIFY2(outcome.ok, qPrintable(sql + ": " + outcome.error.text()));
        }
    }
    {
        // direct.db is the main file of a keyed connection, the second kind of file that
        // addFileRows offers.
        Connection direct(path("direct.db"), kPassword);
        QVERIFY(direct.db().isOpen());
        for (const QString &sql : {QStringLiteral("create table t(a text, b integer)"),
                                   QStringLiteral("insert into t values('first', 1)"),
                                   QStringLiteral("insert into t values('zweite ü', 2)")}) {
            const Outcome outcome = direct.run(sql);
            QVERIFY2(outcome.ok, qPrintable(sql + ": " + outcome.error.text()));
        }
    }
}

// Shared data for the file tests: attached tells whether a file is reopened through ATTACH onto an
// in-memory main or opened directly.
void tst_SqlCipherDriver::addFileRows()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("attached");
    QTest::newRow("attached to an in-memory main") << path("attached.db") << true;
    QTest::newRow("opened directly") << path("direct.db") << false;
}

void tst_SqlCipherDriver::servesQSqliteWithSqlCipher()
{
    Connection connection(QStringLiteral(":memory:"), kPassword);
    QVERIFY(qobject_cast<SqlCipherDriver *>(connection.db().driver()));

    // Only SQLCipher answers cipher_version with a row; plain SQLite returns none, and then the
    // size check fails.
    const Outcome cipher = connection.run(QStringLiteral("PRAGMA cipher_version"));
    QVERIFY(cipher.ok);
    QCOMPARE(cipher.rows.size(), 1);
    QVERIFY(!cipher.rows.first().isEmpty());

    // Both libraries live in this process, each serving its own users.
    const Outcome version = connection.run(QStringLiteral("select sqlite_version()"));
    QVERIFY(version.ok);
    QVERIFY(!m_systemSqlite.version().isEmpty());
    // The SQLite version seen through the driver must differ from the system library's, which
    // shows that statements do not run in the system copy.
    QVERIFY(version.rows.first() != m_systemSqlite.version());
}

void tst_SqlCipherDriver::fileIsEncrypted()
{
    QFETCH(QString, file);
    // At least 1024 bytes, so the header check below looks at written pages and not at an empty
    // file.
    QVERIFY(QFileInfo(file).size() >= 1024);
    QVERIFY(!fileStart(file).startsWith("SQLite format 3"));
}

void tst_SqlCipherDriver::reopensOnlyWithItsPassword()
{
    QFETCH(QString, file);
    QFETCH(bool, attached);

    // The right password comes first. Each pass makes a new Connection, so the wrong key is not
    // tried on a handle already unlocked.
    for (const QString &password : {kPassword, kOtherPassword}) {
        Connection connection(attached ? QStringLiteral(":memory:") : file, password);
        QVERIFY(connection.db().isOpen());
        QString schema;
        if (attached) {
            // The result of ATTACH is ignored. With the wrong key it may already fail, and then
            // the reads on enc fail as expected too.
            connection.run(QStringLiteral("ATTACH DATABASE '%1' AS enc").arg(file));
            schema = QStringLiteral("enc.");
        }
        const Outcome master =
            connection.run(QStringLiteral("select count(*) from %1sqlite_master").arg(schema));
        const Outcome rows =
            connection.run(QStringLiteral("select a, b from %1t order by b").arg(schema));
        // Both the master table and the data table must be readable with the right key and
        // unreadable with the other.
        const bool right = password == kPassword;
        QCOMPARE(master.ok, right);
        QCOMPARE(rows.ok, right);
        if (right)
            QCOMPARE(rows.rows, kRows);
    }
}

void tst_SqlCipherDriver::sqlcipherProgramReadsIt()
{
    QFETCH(QString, file);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    QVERIFY2(!program.isEmpty(), "Debian's sqlcipher program is missing");

    QString escaped = kPassword;
    // SQL doubles a quote inside a literal, so k3y'Pass becomes k3y''Pass.
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    QProcess sqlcipher;
    sqlcipher.start(program, {file});
    QVERIFY(sqlcipher.waitForStarted(TestBound::remainingMs()));
    sqlcipher.write(QStringLiteral("PRAGMA key='%1';\nselect a, b from t order by b;\n")
                        .arg(escaped).toUtf8());
    // Closing stdin ends the shell after the two statements.
    sqlcipher.closeWriteChannel();
    QVERIFY(TestBound::waitForProcess(sqlcipher, QStringLiteral("sqlcipher")));
    QCOMPARE(sqlcipher.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(sqlcipher.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                   Qt::SkipEmptyParts);
    QCOMPARE(lines, kRows);
}

void tst_SqlCipherDriver::systemSqliteCannotReadIt()
{
    QFETCH(QString, file);
    // The system SQLite cannot read the encrypted header, so opening the file succeeds and the
    // read reports not-a-database.
    QCOMPARE(m_systemSqlite.readMasterTable(file), SQLITE_NOTADB);
}

void tst_SqlCipherDriver::attachStatements_data()
{
    // statement holds %1 for the file path, unless bindFile passes the path as a bound value.
    // schema is the name the rows are written under. fileKey reopens the file directly; an empty
    // one means a plain file.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("bindFile");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("fileKey");

    const QString password = kPassword;
    QTest::newRow("ATTACH DATABASE") << "ATTACH DATABASE '%1' AS x" << false << "x" << password;
    QTest::newRow("lower case, no DATABASE") << "attach '%1' as x" << false << "x" << password;
    QTest::newRow("bound file name") << "ATTACH DATABASE ? AS x" << true << "x" << password;
    // The data tag becomes part of the file name, so the path itself contains "KEY"; that word
    // must not be taken for a KEY clause.
    QTest::newRow("KEY in the file name") << "ATTACH '%1' AS x" << false << "x" << password;
    QTest::newRow("schema named key") << "ATTACH '%1' AS key" << false << "key" << password;
    QTest::newRow("comment and semicolon") << "/* a */ ATTACH '%1' AS x; -- b" << false << "x" << password;
    // An explicit KEY clause replaces the connection's password for this file only.
    QTest::newRow("own key") << "ATTACH '%1' AS x KEY 'own'" << false << "x" << "own";
    // An empty KEY attaches the file unencrypted, which the header check later confirms.
    QTest::newRow("own empty key: plain") << "ATTACH '%1' AS x KEY ''" << false << "x" << "";
}

void tst_SqlCipherDriver::attachStatements()
{
    QFETCH(QString, statement);
    QFETCH(bool, bindFile);
    QFETCH(QString, schema);
    QFETCH(QString, fileKey);

    // Each data row writes its own file, for example "attach-own key.db", so rows never share
    // state.
    const QString file = path(QStringLiteral("attach-%1.db").arg(QTest::currentDataTag()));
    {
        Connection connection(QStringLiteral(":memory:"), kPassword);
        const Outcome attach = bindFile ? connection.run(statement, {file})
                                        : connection.run(statement.arg(file));
        QVERIFY2(attach.ok, qPrintable(attach.error.text()));
        QVERIFY(connection.run(QStringLiteral("create table %1.t(a)").arg(schema)).ok);
        QVERIFY(connection.run(QStringLiteral("insert into %1.t values('v')").arg(schema)).ok);
    }
    // The plain SQLite header appears exactly when the expected key is empty.
    QCOMPARE(fileStart(file).startsWith("SQLite format 3"), fileKey.isEmpty());
    // Opening the file as main with fileKey proves which key ATTACH actually used.
    Connection reader(file, fileKey);
    QCOMPARE(reader.run(QStringLiteral("select a from t")).rows, QStringList{"v"});
}

void tst_SqlCipherDriver::bindingRoundTrips_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("storage");
    QTest::addColumn<QVariant>("expected"); // invalid: a null value

    QTest::newRow("text") << QVariant(QStringLiteral("Grüße 'x'")) << "text" << QVariant(QStringLiteral("Grüße 'x'"));
    // Empty text must be stored as text, while a null QString is stored as null.
    QTest::newRow("empty text") << QVariant(QLatin1String("")) << "text" << QVariant(QString(QLatin1String("")));
    // SQLite integers come back as qlonglong, so an int 42 reads as qlonglong 42 and true reads as
    // 1.
    QTest::newRow("int") << QVariant(42) << "integer" << QVariant(qlonglong(42));
    QTest::newRow("qlonglong") << QVariant(-(qlonglong(1) << 40)) << "integer" << QVariant(-(qlonglong(1) << 40));
    QTest::newRow("bool") << QVariant(true) << "integer" << QVariant(qlonglong(1));
    QTest::newRow("double") << QVariant(2.5) << "real" << QVariant(2.5);
    QTest::newRow("null") << QVariant() << "null" << QVariant();
    QTest::newRow("null text") << QVariant(QString()) << "null" << QVariant();
    // The blob has a zero byte first and 0xff last, so binding has to use the length and not stop
    // at a terminator.
    QTest::newRow("blob") << QVariant(QByteArray("\0\x01\xff", 3)) << "blob" << QVariant(QByteArray("\0\x01\xff", 3));
}

void tst_SqlCipherDriver::bindingRoundTrips()
{
    QFETCH(QVariant, value);
    QFETCH(QString, storage);
    QFETCH(QVariant, expected);

    Connection connection(QStringLiteral(":memory:"), kPassword);
    QVERIFY(connection.run(QStringLiteral("create table t(v)")).ok);
    QVERIFY(connection.run(QStringLiteral("insert into t values(?)"), {value}).ok);

    QSqlQuery query(connection.db());
    // typeof reports the storage class SQLite chose for the bound value.
    QVERIFY(query.exec(QStringLiteral("select v, typeof(v) from t")));
    QVERIFY(query.next());
    QCOMPARE(query.value(1).toString(), storage);
    if (!expected.isValid()) {
        QVERIFY(query.isNull(0));
        QVERIFY(query.value(0).isNull());
    } else {
        // The type is compared first because QVariant equality can convert between types; for
        // example, int 42 would equal qlonglong 42.
        QCOMPARE(query.value(0).userType(), expected.userType());
        QCOMPARE(query.value(0), expected);
    }
    QVERIFY(!query.next());
}

void tst_SqlCipherDriver::execBatch_data()
{
    QTest::addColumn<QVariantList>("keys");
    QTest::addColumn<QVariantList>("texts");
    QTest::addColumn<bool>("result");
    // Row 100 exists before the batch, so a key of 100 in the batch clashes with it.
    QTest::addColumn<QStringList>("table"); // 100 is there before the batch

    QTest::newRow("all rows") << QVariantList{1, 2, 3} << QVariantList{"a", "b", "c"} << true
                              << QStringList{"1|a", "2|b", "3|c", "100|old"};
    // The duplicate 2 fails on the third row. Rows 1 and 2, written before it, stay in the table,
    // so the batch is not undone as a whole.
    QTest::newRow("duplicate in the middle") << QVariantList{1, 2, 2, 3} << QVariantList{"a", "b", "x", "c"}
                                             << false << QStringList{"1|a", "2|b", "100|old"};
    QTest::newRow("first row fails") << QVariantList{100, 1} << QVariantList{"x", "a"} << false
                                     << QStringList{"100|old"};
    QTest::newRow("no rows") << QVariantList() << QVariantList() << true << QStringList{"100|old"};
    // Lists of different lengths fail before any row is written.
    QTest::newRow("lists differ in length") << QVariantList{1, 2} << QVariantList{"a"} << false
                                            << QStringList{"100|old"};
}

void tst_SqlCipherDriver::execBatch()
{
    QFETCH(QVariantList, keys);
    QFETCH(QVariantList, texts);
    QFETCH(bool, result);
    QFETCH(QStringList, table);

    Connection connection(QStringLiteral(":memory:"), kPassword);
    QVERIFY(connection.run(QStringLiteral("create table t(k integer primary key, s text)")).ok);
    QVERIFY(connection.run(QStringLiteral("insert into t values(100, 'old')")).ok);

    QSqlQuery query(connection.db());
    QVERIFY(query.prepare(QStringLiteral("insert into t values(?, ?)")));
    query.addBindValue(keys);
    query.addBindValue(texts);
    QCOMPARE(query.execBatch(), result);
    QCOMPARE(query.lastError().isValid(), !result);
    if (result)
        QCOMPARE(query.numRowsAffected(), keys.size());
    QCOMPARE(connection.run(QStringLiteral("select k, s from t order by k")).rows, table);
}

void tst_SqlCipherDriver::transactionKeepsStatementsAroundAFailure_data()
{
    QTest::addColumn<bool>("statements"); // BEGIN/COMMIT as statement texts, else driver calls
    QTest::addColumn<bool>("rollback");
    QTest::addColumn<QStringList>("table");

    // With commit: 1 and 3 are kept, the duplicate 1 failed, and 0 is deleted after the
    // transaction. With rollback, 1 and 3 are undone and 0 is still deleted, so the table ends
    // empty.
    QTest::newRow("statements, commit") << true << false << QStringList{"1", "3"};
    QTest::newRow("driver calls, commit") << false << false << QStringList{"1", "3"};
    QTest::newRow("statements, rollback") << true << true << QStringList();
    QTest::newRow("driver calls, rollback") << false << true << QStringList();
}

void tst_SqlCipherDriver::transactionKeepsStatementsAroundAFailure()
{
    QFETCH(bool, statements);
    QFETCH(bool, rollback);
    QFETCH(QStringList, table);

    const QString file = path(QStringLiteral("tx-%1.db").arg(QTest::currentDataTag()));
    {
        Connection connection(file, kPassword);
        QVERIFY(connection.run(QStringLiteral("create table t(k integer primary key)")).ok);
        QVERIFY(connection.run(QStringLiteral("insert into t values(0)")).ok);
        QSqlDatabase &db = connection.db();

        QSqlQuery query(db);
        QVERIFY(statements ? query.exec(QStringLiteral("BEGIN")) : db.transaction());
        QVERIFY(query.exec(QStringLiteral("insert into t values(1)")));
        // The failed duplicate must leave the transaction open for the statements that follow.
        QVERIFY(!query.exec(QStringLiteral("insert into t values(1)")));
        // A read left half done and then finished must not hold the transaction up.
        QSqlQuery reader(db);
        QVERIFY(reader.exec(QStringLiteral("select k from t")));
        QVERIFY(reader.next());
        reader.finish();
        QVERIFY(query.exec(QStringLiteral("insert into t values(3)")));
        query.finish();
        if (statements)
            QVERIFY(query.exec(rollback ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT")));
        else
            QVERIFY(rollback ? db.rollback() : db.commit());
        // Runs after the transaction has ended, in autocommit mode, so both the commit and the
        // rollback cases lose row 0.
        QVERIFY(connection.run(QStringLiteral("delete from t where k = 0")).ok);
    }
    // A new connection reads what reached the file, not what the old connection saw.
    Connection reopened(file, kPassword);
    QCOMPARE(reopened.run(QStringLiteral("select k from t order by k")).rows, table);
}

void tst_SqlCipherDriver::queriesOnOneConnection()
{
    Connection connection(QStringLiteral(":memory:"), kPassword);
    QSqlDatabase &db = connection.db();
    QSqlQuery writer(db);
    QVERIFY(writer.exec(QStringLiteral("create table t(id integer primary key, s text)")));
    QVERIFY(writer.exec(QStringLiteral("insert into t(s) values('a')")));
    // The first row of an empty table gets rowid 1; the explicit 10 then becomes the last insert
    // id.
    QCOMPARE(writer.lastInsertId(), QVariant(qlonglong(1)));
    QVERIFY(writer.exec(QStringLiteral("insert into t values(10, 'b')")));
    QCOMPARE(writer.lastInsertId(), QVariant(qlonglong(10)));
    QCOMPARE(writer.numRowsAffected(), 1);
    QVERIFY(!writer.isSelect());

    // A second query writes while the first is in the middle of its rows.
    QSqlQuery reader(db);
    QVERIFY(reader.exec(QStringLiteral("select id, s from t order by id")));
    QVERIFY(reader.isSelect());
    QCOMPARE(reader.record().fieldName(0), QStringLiteral("id"));
    QCOMPARE(reader.record().fieldName(1), QStringLiteral("s"));
    QVERIFY(reader.next());
    QCOMPARE(reader.value(1).toString(), QStringLiteral("a"));
    // The update touches both rows while reader is positioned on the first one.
    QVERIFY(writer.exec(QStringLiteral("update t set s = 'c'")));
    QCOMPARE(writer.numRowsAffected(), 2);
    QVERIFY(reader.next());
    QCOMPARE(reader.value(0).toLongLong(), 10);
    QVERIFY(!reader.next());

    // Backward moves re-run the statement.
    QVERIFY(reader.first());
    // The re-run query still starts at id 1 and ends at id 10.
    QCOMPARE(reader.value(0).toLongLong(), 1);
    QVERIFY(reader.last());
    QCOMPARE(reader.value(0).toLongLong(), 10);
}

void tst_SqlCipherDriver::errorsCarrySqliteMessage_data()
{
    // code is SQLite's native error code as text; message must appear inside databaseText.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    const QString attached = path("attached.db");
    QTest::newRow("missing table") << kPassword << "select * from missing" << "1" << "no such table: missing";
    // The connection's own password is kOtherPassword, and an ATTACH without KEY uses it, so
    // attached.db cannot be read.
    QTest::newRow("attach with another password")
        << kOtherPassword << QStringLiteral("ATTACH '%1' AS x").arg(attached) << "26"
        << "file is encrypted or is not a database";
    QTest::newRow("broken attach") << kPassword << QStringLiteral("ATTACH '%1' AS").arg(attached)
                                   << "1" << "syntax error";
    QTest::newRow("attach a text file") << kPassword
                                        << QStringLiteral("ATTACH '%1' AS x").arg(KOV_SOURCE_DIR "/CMakeLists.txt")
                                        << "26" << "file is encrypted or is not a database";
}

void tst_SqlCipherDriver::errorsCarrySqliteMessage()
{
    QFETCH(QString, password);
    QFETCH(QString, statement);
    QFETCH(QString, code);
    QFETCH(QString, message);

    Connection connection(QStringLiteral(":memory:"), password);
    const Outcome outcome = connection.run(statement);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.error.nativeErrorCode(), code);
    QVERIFY2(outcome.error.databaseText().contains(message), qPrintable(outcome.error.databaseText()));
    // The error text must not contain the password, whatever statement failed.
    QVERIFY(!outcome.error.text().contains(password));
}

void tst_SqlCipherDriver::openFailsOnUnreachableFile()
{
    // The folder does not exist, so open itself fails and the connection stays closed.
    Connection connection(path("no/such/folder/x.db"), kPassword);
    QVERIFY(!connection.db().isOpen());
    QVERIFY(connection.db().isOpenError());
    QCOMPARE(connection.db().lastError().type(), QSqlError::ConnectionError);
    QCOMPARE(connection.db().lastError().nativeErrorCode(), QStringLiteral("14"));
}

// A statement that finds the file another connection writes looks again every millisecond
// through its whole wait: a writer that lets the file go for a moment between two parts is
// seen then. Here the file stays held, so a wait of two seconds makes some two thousand looks
// (SQLite's own wait, every 100 ms, would make twenty); each look sleeps once.
void tst_SqlCipherDriver::aBusyWaitLooksAgainEveryMillisecond()
{
    // Two connections on one file; the holder's BEGIN IMMEDIATE takes the write lock the waiter
    // then asks for.
    Connection holder(path("busy.db"), kPassword);
    QVERIFY(holder.run(QStringLiteral("create table if not exists t(a)")).ok);
    Connection waiter(path("busy.db"), kPassword);
    QVERIFY(holder.run(QStringLiteral("BEGIN IMMEDIATE")).ok);
    const BusyWait wait(2000);
    // The count is taken on this thread, which runs the waiter's statement itself.
    const qint64 before = voluntarySwitches();
    const Outcome outcome = waiter.run(QStringLiteral("BEGIN IMMEDIATE"));
    const qint64 looks = voluntarySwitches() - before;
    QVERIFY(holder.run(QStringLiteral("ROLLBACK")).ok);
    QVERIFY(!outcome.ok);
    // A -1 from an unreadable /proc would make the difference meaningless, so before must be
    // valid.
    QVERIFY(before >= 0);
    // 100 lies far above the twenty looks of 100 ms waits and well below the two thousand
    // expected, which leaves room for a slow machine.
    QVERIFY2(looks >= 100, qPrintable(QStringLiteral("%1 looks in two seconds").arg(looks)));
}

// Every statement's wait is timed from its own start: one that waited its whole time takes
// nothing from the next, which still waits for the file and gets it once let go (here as soon
// as the waiter is seen waiting).
void tst_SqlCipherDriver::eachBusyWaitIsTimedFromItsOwnStart()
{
    Connection holder(path("busy.db"), kPassword);
    QVERIFY(holder.run(QStringLiteral("create table if not exists t(a)")).ok);
    QVERIFY(holder.run(QStringLiteral("BEGIN IMMEDIATE")).ok);
    const BusyWait wait(2000);
    // Written by the waiter thread and read by this one, hence atomic.
    std::atomic<pid_t> waiterId{0};
    std::atomic<bool> second{false};
    Outcome first, next;
    // The first BEGIN IMMEDIATE waits its full time and fails. second is set only after waiterId,
    // so when second is true, sleepsNow gets a real thread id.
    std::unique_ptr<QThread> waiter(QThread::create([&] {
        Connection connection(path("busy.db"), kPassword);
        waiterId = pid_t(::syscall(SYS_gettid));
        first = connection.run(QStringLiteral("BEGIN IMMEDIATE"));
        second = true;
        next = connection.run(QStringLiteral("BEGIN IMMEDIATE"));
        connection.run(QStringLiteral("ROLLBACK"));
    }));
    waiter->start();
    // Stops waiting once the second attempt is seen sleeping, or once the thread has finished, so
    // the test cannot hang on a waiter that never sleeps.
    const bool waiting = TestBound::waitUntil([&] { return waiter->isFinished() || (second && sleepsNow(waiterId)); });
    // Releasing the lock now lets the second attempt, still inside its own wait, take it.
    QVERIFY(holder.run(QStringLiteral("ROLLBACK")).ok);
    QVERIFY(TestBound::waitForThread(*waiter, QStringLiteral("the waiter")));
    QVERIFY(waiting);
    QVERIFY(!first.ok);
    QVERIFY2(next.ok, qPrintable(next.error.text()));
}

void tst_SqlCipherDriver::aPragmaThatWritesAFileRunsOnlyInATransaction_data()
{
    // memoryMain opens ":memory:" as main instead of main.db; probe and stored are empty when no
    // value is checked.
    QTest::addColumn<bool>("memoryMain");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("refused");
    // What tells the pragma's value, and what it tells once the statement ran in a transaction.
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("stored");

    // Values a file keeps in its header, on every file the connection has, named as SQLite takes it.
    QTest::newRow("user version of the user file")
        << false << "PRAGMA user.user_version = 7" << true << "PRAGMA user.user_version" << "7";
    QTest::newRow("user version of a file of any name, in capitals and parentheses")
        << false << "PRAGMA LEDGER.USER_VERSION(9)" << true << "PRAGMA ledger.user_version" << "9";
    QTest::newRow("user version of main, a file, named by none")
        << false << "PRAGMA user_version = 5" << true << "PRAGMA main.user_version" << "5";
    QTest::newRow("application id of the segment file")
        << false << "PRAGMA num.application_id = 1234" << true << "PRAGMA num.application_id" << "1234";
    QTest::newRow("schema version of the system file")
        << false << "PRAGMA sys.schema_version = 4242" << true << "PRAGMA sys.schema_version" << "4242";
    QTest::newRow("journal mode of the system file")
        << false << "PRAGMA sys.journal_mode = truncate" << true << "PRAGMA sys.journal_mode" << "truncate";
    // SQLite keeps the journal as it is inside a transaction.
    QTest::newRow("write-ahead log of the user file")
        << false << "PRAGMA user.journal_mode = wal" << true << "PRAGMA user.journal_mode" << "delete";
    QTest::newRow("journal mode named by none, which is every file's, beside an in-memory main")
        << true << "PRAGMA journal_mode = persist" << true << "PRAGMA user.journal_mode" << "persist";
    QTest::newRow("page size of the user file")
        << false << "PRAGMA user.page_size = 4096" << true << "PRAGMA user.page_size" << "1024";
    QTest::newRow("vacuum mode of the segment file")
        << false << "PRAGMA num.auto_vacuum = full" << true << "PRAGMA num.auto_vacuum" << "0";
    QTest::newRow("default cache of the system file")
        << false << "PRAGMA sys.default_cache_size = 500" << true << "PRAGMA sys.default_cache_size" << "500";
    QTest::newRow("encoding of main, a file")
        << false << "PRAGMA encoding = 'UTF-16le'" << true << "PRAGMA encoding" << "UTF-8";
    // Pages written whatever the argument.
    QTest::newRow("incremental vacuum of the user file")
        << false << "PRAGMA user.incremental_vacuum" << true << "PRAGMA user.freelist_count" << "0";
    // Empty probe and stored values: only the refusal and the run inside a transaction are
    // checked.
    QTest::newRow("checkpoint of every file") << true << "PRAGMA wal_checkpoint" << true << QString() << QString();
    // An analysis of the tables a connection used writes its figures into each file it names, all when it names none.
    QTest::newRow("analysis of every file") << true << "PRAGMA optimize" << true << QString() << QString();
    QTest::newRow("analysis of the user file") << false << "PRAGMA user.optimize" << true << QString() << QString();
    // Written as a heavy hand writes it: quoted names, spaces around the dot, a comment before.
    QTest::newRow("user version of a quoted file name")
        << false << "PRAGMA \"user\"  .  \"user_version\" = 7" << true << "PRAGMA user.user_version" << "7";
    QTest::newRow("application id after a comment, in a call")
        << false << "/* mark */ pragma Num.Application_Id(-5)" << true << "PRAGMA num.application_id" << "-5";

    // Reads, with or without an argument.
    QTest::newRow("reading the user version") << false << "PRAGMA user.user_version" << false << QString() << QString();
    QTest::newRow("reading the journal mode") << false << "PRAGMA sys.journal_mode" << false << QString() << QString();
    QTest::newRow("quick check") << true << "PRAGMA quick_check(1)" << false << QString() << QString();
    QTest::newRow("table info") << true << "PRAGMA num.table_info(t)" << false << QString() << QString();
    QTest::newRow("integrity check") << false << "PRAGMA ledger.integrity_check" << false << QString() << QString();
    QTest::newRow("database list") << true << "PRAGMA database_list" << false << QString() << QString();
    QTest::newRow("reading a quoted file's user version after a comment")
        << false << "-- what the file holds\n PRAGMA \"user\" . User_Version" << false << QString() << QString();
    QTest::newRow("reading a table's columns of a quoted file")
        << false << "PRAGMA \"ledger\".table_info(\"t\")" << false << QString() << QString();
    // The connection's own values, and those of databases in memory.
    QTest::newRow("busy timeout") << false << "PRAGMA busy_timeout = 0" << false << QString() << QString();
    QTest::newRow("cache size of the user file") << false << "PRAGMA user.cache_size = 10" << false << QString() << QString();
    QTest::newRow("foreign keys") << false << "PRAGMA foreign_keys = on" << false << QString() << QString();
    QTest::newRow("query only") << true << "PRAGMA query_only = 1" << false << QString() << QString();
    QTest::newRow("journal mode of an in-memory main")
        << true << "PRAGMA main.journal_mode = memory" << false << QString() << QString();
    // The same statement is refused when main is a file, but an in-memory main has no file to
    // write.
    QTest::newRow("user version of an in-memory main, named by none")
        << true << "PRAGMA user_version = 7" << false << QString() << QString();
    QTest::newRow("user version of the temporary database")
        << false << "PRAGMA temp.user_version = 3" << false << QString() << QString();
}

// A PRAGMA that sets a value a database file keeps (its header), or that writes its pages, is a
// write of that file: outside a transaction it is refused before it writes, as every other write
// of a file is, on whatever name the file is attached under. Reads, and the connection's own
// settings, run anywhere.
void tst_SqlCipherDriver::aPragmaThatWritesAFileRunsOnlyInATransaction()
{
    QFETCH(bool, memoryMain);
    QFETCH(QString, statement);
    QFETCH(bool, refused);
    QFETCH(QString, probe);
    QFETCH(QString, stored);

    static int row = 0;
    const QString folder = path(QStringLiteral("pragma-%1").arg(++row));
    QVERIFY(QDir().mkpath(folder));
    // A raw key: the files are made and attached many times, without a key derivation each.
    const QString rawKey = QStringLiteral("x'%1'").arg(QString(64, QLatin1Char('7')));
    Connection connection(memoryMain ? QStringLiteral(":memory:") : folder + QStringLiteral("/main.db"), rawKey);
    QVERIFY(connection.db().isOpen());
    // main and four attached files; the data rows address these names.
    const QStringList names = {QStringLiteral("main"), QStringLiteral("sys"), QStringLiteral("num"), QStringLiteral("user"),
                               QStringLiteral("ledger")};
    QStringList made;
    for (const QString &name : names) {
        if (name != QLatin1String("main"))
            made << QStringLiteral("ATTACH DATABASE '%1/%2.db' AS %2").arg(folder, name);
        // synchronous off on each schema only speeds up the setup writes.
        made << QStringLiteral("PRAGMA %1.synchronous = off").arg(name);
    }
    made << QStringLiteral("BEGIN");
    for (const QString &name : names)
        made << QStringLiteral("create table %1.t(a)").arg(name);
    made << QStringLiteral("COMMIT");
    for (const QString &sql : made) {
        const Outcome outcome = connection.run(sql);
        QVERIFY2(outcome.ok, qPrintable(sql + ": " + outcome.error.text()));
    }
    qobject_cast<SqlCipherDriver *>(connection.db().driver())->setFileWritesOnlyInTransactions(true);

    // The value before the statement, used to show that a refused statement changed nothing.
    const QString before = probe.isEmpty() ? QString() : connection.run(probe).rows.value(0);
    const Outcome outside = connection.run(statement);
    QCOMPARE(!outside.ok, refused);
    if (!refused)
        return;
    // A refused statement reports native code "21".
    QCOMPARE(outside.error.nativeErrorCode(), QStringLiteral("21"));
    if (!probe.isEmpty())
        QCOMPARE(connection.run(probe).rows.value(0), before);
    // In a transaction it runs as SQLite runs it.
    QVERIFY(connection.run(QStringLiteral("BEGIN")).ok);
    const Outcome inside = connection.run(statement);
    QVERIFY(connection.run(QStringLiteral("COMMIT")).ok);
    // Inside a transaction, only this refusal is ruled out; SQLite may still report other errors,
    // and they do not fail the row.
    QVERIFY2(inside.error.nativeErrorCode() != QLatin1String("21"), qPrintable(inside.error.text()));
    if (!probe.isEmpty())
        QCOMPARE(connection.run(probe).rows.value(0), stored);
}

QTEST_GUILESS_MAIN(tst_SqlCipherDriver)

#include "tst_SqlCipherDriver.moc"
