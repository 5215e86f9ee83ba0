/*
 * Opens the process's one database connection and gives the three database files the tables the
 * rest of the library expects. createConnection checks that the three files exist and opens an
 * in-memory main database through the SQLCipher driver registered as QSQLITE. It hands that
 * database to DbOperation, attaches the files as num, sys and user, and creates the in-memory
 * tables. It then checks each file's required table, creates the missing user tables and rebuilds
 * the two batch tables under the client key. refusalOf turns SQLite's error into a
 * ConnectionFailure, and runExclusive, setWaitedFor and waitFor pass straight to DbLock.
 */
#include "KOVDataBase.h"

#include "DbOperation_p.h"
#include "TableWatch_p.h"

#include <base/StorageRefusal.h>
#include <sqlcipher/SqlCipherDriver.h>
#include <sqlcipher/sqlite3.h>

#include <QDebug>
#include <QFile>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

#include <cerrno>

namespace {

// These are created in the main in-memory database on each connection, so their rows last only as
// long as the process's connection.
const char *const kMemoryTables[] = {
    "create table tmp_number (seg char(7))",
    "CREATE TABLE SEG_DYNAMIC_UPDATE_LOG (areacode VARCHAR(4),LAST_CHECK_DATE VARCHAR(20))",
    "CREATE TABLE SEG_DYNAMIC (seg char(7) primary key,S1 numberic,S2 numberic,S3 numberic,"
    "S4 numberic,sample_index numberic,recommend_index numberic,check_day numberic)",
};

// One table of the user database that createConnection makes when user.sqlite_master lacks it.
struct UserTable
{
    const char *name;
    // A complete statement that already names the user schema, run unchanged both for a first
    // creation and for the rebuild in rekeyByClient.
    const char *create;
};

// Created in this order, each only when missing. A table that already exists keeps its columns;
// only the two client-keyed tables may be rebuilt.
const UserTable kUserTables[] = {
    {"FILE_UPLOAD",
     "CREATE TABLE USER.FILE_UPLOAD( FILE_ID INTEGER PRIMARY KEY,FILE_NAME VARCHAR(100),"
     "FILE_PATH VARCHAR(500), FILE_MEMO VARCHAR(100),FILE_TYPE CHAR(1),TASK_TYPE CHAR(1), "
     "MODULE_ID VARCHAR(100),CLIENT_ID VARCHAR(100),USER_CODE VARCHAR(100), UPLOAD_STATE INTEGER,"
     "SERVER_FID VARCHAR(100),SERVER_RTIME VARCHAR(100), ISVERIFY,OPT_STATUS CHAR(1),"
     "TF_TIME VARCHAR(100),PERCENT NUMERIC, RTN_MSG VARCHAR(1000),RTN_DETAIL TEXT )"},
    {"SHKJ_CHECK",
     "CREATE TABLE USER.SHKJ_CHECK( USER_CODE VARCHAR(100),LTF_ID VARCHAR(100) PRIMARY KEY,"
     "QUERY_CODE VARCHAR(100),DETAIL VARCHAR(500), HMZS INTEGER,LTF_TJ VARCHAR(100),"
     "LTF_LIST VARCHAR(100),FORCAST_TJ VARCHAR(500), FORCAST_LIST VARCHAR(100),"
     "INSERT_TIME VARCHAR(100),FINISH_TIME VARCHAR(100), DEAL_STATUS CHAR(1),"
     "CACHE_LOCAL_PATH VARCHAR(1000) )"},
    {"SHXZ_SHKJ",
     "CREATE TABLE USER.SHXZ_SHKJ( USER_CODE VARCHAR(100),LTF_ID VARCHAR(100) PRIMARY KEY,"
     "QUERY_CODE VARCHAR(100),DETAIL VARCHAR(500), HMZS INTEGER,LTF_TJ VARCHAR(100),"
     "LTF_LIST VARCHAR(100),FORCAST_TJ VARCHAR(500), FORCAST_LIST VARCHAR(100),"
     "INSERT_TIME VARCHAR(100),FINISH_TIME VARCHAR(100), DEAL_STATUS CHAR(1),"
     "CACHE_LOCAL_PATH VARCHAR(1000),MEMO VARCHAR(1000),ISDEL CHAR(1) )"},
    {"USER_LOGON",
     "CREATE TABLE USER.USER_LOGON( ID INTEGER PRIMARY KEY,USER_CODE VARCHAR(100),"
     "PASSWORD VARCHAR(100), ISAUTO CHAR(1),ISREMEMBER CHAR(1),LAST_LOGIN_TIME VARCHAR(100) )"},
    {"BZJC_CHECK_DEALING",
     "CREATE TABLE USER.BZJC_CHECK_DEALING( BATCH_ID VARCHAR(100),BATCH_TYPE CHAR(1),"
     "CLIENT_ID VARCHAR(100),USER_CODE VARCHAR(100), DETAIL VARHCAR(500),RESULT_TJ VARHCAR(500),"
     "SUBMIT_TIME VARCHAR(100),TF_TIME VARCHAR(100), VF_TIME VARCHAR(100),ISVERIFY CHAR(1),"
     "SETTLE_FEE NUMERIC,GIFT_FEE NUMERIC , NUM_COUNT INTEGER,DOWNLOAD_COUNT INTEGER,"
     "FINISH_COUNT INTEGER, OPT_STATUS CHAR(1), PRIMARY KEY (CLIENT_ID, BATCH_ID) )"},
    {"BZJC_CHECK_FINISHED",
     "CREATE TABLE USER.BZJC_CHECK_FINISHED( BATCH_ID VARCHAR(100),BATCH_TYPE CHAR(1),"
     "CLIENT_ID VARCHAR(100),USER_CODE VARCHAR(100), DETAIL VARHCAR(500),RESULT_TJ VARHCAR(500),"
     "SUBMIT_TIME VARCHAR(100),FINISH_TIME VARCHAR(100), SETTLE_FEE NUMERIC,GIFT_FEE NUMERIC , "
     "NUM_COUNT INTEGER,DOWNLOAD_COUNT INTEGER,FINISH_COUNT INTEGER, OPT_STATUS CHAR(1), "
     "ISPASS CHAR(1),ISDELIVER CHAR(1),DELIVER_TIME VARCHAR(100),CACHE_LOCAL_PATH VARCHAR(1000), "
     "PRIMARY KEY (CLIENT_ID, BATCH_ID) )"},
    {"SHKJ_ZXSH_TASK",
     "CREATE TABLE USER.SHKJ_ZXSH_TASK( TASKID INTEGER PRIMARY KEY, SSID VARCHAR(100), "
     "INSERTTIME VARCHAR(100), FINISHTIME VARCHAR(100), PROVINCE VARCHAR(100), CITY VARCHAR(100), "
     "USERCODE VARCHAR(100), UPDATEDAYS NUMERIC, ISP CHAR(1), SLTTYPE CHAR(1), PACKNOLIST TEXT, "
     "SEG TEXT, NEEDNUM NUMERIC, RPNUM NUMERIC, DEALSTATUS CHAR(1), ISDEL CHAR(1))"},
    {"SHKJ_ZXSH_TASK_PACKNO",
     "CREATE TABLE USER.SHKJ_ZXSH_TASK_PACKNO( TASKID INTEGER PRIMARY KEY, province VARCHAR(100), "
     "city VARCHAR(100), PACKNO VARCHAR(100), INSERTTIME VARCHAR(100), USERCODE VARCHAR(100))"},
    {"WOOL_CHECK_DEALING",
     "CREATE TABLE USER.WOOL_CHECK_DEALING( TASKID VARCHAR(100) PRIMARY KEY, USERCODE VARCHAR(100), "
     "PNUMFILETYPE VARCHAR(10), ORIGFILENAME VARCHAR(200), HMZS INTEGER, FEE_COUNT INTEGER, "
     "CREATE_TIME VARCHAR(100), STATE VARCHAR(10), STATESTR VARCHAR(100), DUEFEE NUMERIC, "
     "SETTLEFEE NUMERIC, GIFTFEE NUMERIC, MEMO VARCHAR(100) )"},
    {"WOOL_CHECK_FINISHED",
     "CREATE TABLE USER.WOOL_CHECK_FINISHED( TASKID VARCHAR(100) PRIMARY KEY, USERCODE VARCHAR(100), "
     "PNUMFILETYPE VARCHAR(10), ORIGFILENAME VARCHAR(200), HMZS INTEGER, ZCSL INTEGER, "
     "YCSL INTEGER, WZSL INTEGER, FEE_COUNT INTEGER, CREATE_TIME VARCHAR(100), "
     "FINISH_TIME VARCHAR(100), STATE VARCHAR(10), STATESTR VARCHAR(100), DUEFEE NUMERIC, "
     "SETTLEFEE NUMERIC, GIFTFEE NUMERIC, MEMO VARCHAR(100), ISDELIVER CHAR(1), "
     "DELIVER_TIME VARCHAR(100), CACHE_LOCAL_PATH VARCHAR(1000) )"},
};

// The number-check batch tables of older files were keyed by the batch id alone, which the
// two providers may both hand out. Rebuilds such a table under the (client id, batch id) key;
// every row keeps its data, including the client id the merges stored with it. False when the
// rebuild was not stored, refusal then holding why.
bool rekeyByClient(DbOperation &op, const UserTable &table, QSqlError *refusal)
{
    const QString name = QLatin1String(table.name);
    const QString oldName = name + QStringLiteral("_BY_BATCH");
    // Each table_info row holds the column name in field 1 and its position in the primary key in
    // field 5, which is 0 when the column is outside the key. An older table keyed by BATCH_ID
    // alone gives CLIENT_ID 0, so it is rebuilt.
    op.query().exec(QStringLiteral("PRAGMA user.table_info(%1)").arg(name));
    bool keyedByClient = false;
    while (op.query().next()) {
        if (op.query().value(1).toString().compare(QLatin1String("CLIENT_ID"), Qt::CaseInsensitive) == 0)
            keyedByClient = op.query().value(5).toInt() > 0;
    }
    op.query().finish();
    if (keyedByClient)
        return true;
    // The && chain stops at the first step that fails, and writeWhole receives that false.
    return DbOperation::writeWhole(QStringLiteral("user.") + name, [&](DbOperation &rebuild) {
        return rebuild.exec(QStringLiteral("ALTER TABLE user.%1 RENAME TO %2").arg(name, oldName))
               && rebuild.exec(QString::fromLatin1(table.create))
               && rebuild.exec(QStringLiteral("INSERT INTO user.%1 SELECT * FROM user.%2").arg(name, oldName))
               && rebuild.exec(QStringLiteral("DROP TABLE user.%1").arg(oldName));
    }, refusal);
}

// Checked by name with qstrcmp against each user table once that table is ready.
const char *const kClientKeyedTables[] = {"BZJC_CHECK_DEALING", "BZJC_CHECK_FINISHED"};

// The table each file must hold, looked for in this order.
struct RequiredTable
{
    const char *file;
    const char *search;
};

// Searched through the attached schema names. When an attach failed, that schema is absent and the
// search fails, so the first file listed that fails decides the reported failure.
const RequiredTable kRequiredTables[] = {
    {"sys.db", "select name from sys.sqlite_master where type='table' and name='CONFIG'"},
    {"mseg.db", "select name from num.sqlite_master where type='table' and name='MSEG'"},
    {"user.db", "select name from user.sqlite_master where type='table' and name='NUMBER_RULES_USER'"},
};

// The failure of the file (named name, at path) that SQLite refused with error: held by another
// program, no room, cannot be written, damaged. Where SQLite cannot tell (a file it could not
// open, an I/O error, no result at all), the file system shows which.
KOVDataBase::ConnectionFailure refusalOf(const QString &name, const QString &path, const QSqlError &error)
{
    using Failure = KOVDataBase::ConnectionFailure;
    // Tested before the result code, so a busy or locked file reads as InUse rather than as a
    // storage fault.
    if (DbOperation::isBusy(error))
        return {name, Failure::InUse, QString()};
    StorageRefusal storage;
    // Masking keeps SQLite's primary result code from an extended one: for example,
    // SQLITE_IOERR_WRITE (778) & 0xff gives 10, SQLITE_IOERR.
    switch (error.nativeErrorCode().toInt() & 0xff) {
    case SQLITE_FULL:
        storage = StorageRefusal::ofError(ENOSPC, path);
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        storage = StorageRefusal::cannotWrite(path);
        break;
    // An empty native code converts to 0, so an error that carries no SQLite result lands here and
    // lets the file system tell the cause.
    case SQLITE_OK:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        storage = StorageRefusal::ofPlace(path);
        break;
    // Any other code, such as SQLITE_CORRUPT or SQLITE_NOTADB, is reported as Damaged with no
    // place.
    default:
        return {name, Failure::Damaged, QString()};
    }
    // Indexed by storage.cause, so this order must follow the order of the causes StorageRefusal
    // gives.
    const Failure::Cause causes[] = {Failure::NoRoom, Failure::CannotWrite, Failure::DiskFault};
    return {name, causes[storage.cause], storage.where};
}

} // namespace

KOVDataBase::KOVDataBase() = default;

bool KOVDataBase::createConnection(QString password, QString userDir, ConnectionFailure *failure)
{
    ConnectionFailure ignored;
    // why refers to the caller's struct, or to a local one when failure is null, so the later
    // assignments need no null checks.
    ConnectionFailure &why = failure ? *failure : ignored;
    // Reset so that a true return leaves cause None and file empty.
    why = ConnectionFailure();
    const QString userFile = userDir + QStringLiteral("/user.db");
    // Each pair holds the name reported in the failure and the path checked. sys.db and mseg.db
    // are relative to the current directory.
    const QPair<QString, QString> files[] = {{QStringLiteral("sys.db"), QStringLiteral("sys.db")},
                                             {QStringLiteral("mseg.db"), QStringLiteral("mseg.db")},
                                             {QStringLiteral("user.db"), userFile}};
    for (const auto &file : files) {
        if (!QFile::exists(file.second)) {
            qDebug().noquote() << "Cannot Find Db File";
            why = {file.first, ConnectionFailure::Missing};
            return false;
        }
    }

    SqlCipherDriver::registerAsQSqlite();
    // Added without a connection name, so this becomes Qt's default connection.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.setPassword(password);
    // DbOperation takes the connection before it is opened; every later op here and every later
    // operation runs on it.
    DbOperation::setConnection(db);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        qDebug().noquote() << QStringLiteral("DB Open Error;%1 %2 %3")
                                  .arg(error.nativeErrorCode(), error.driverText(),
                                       error.databaseText());
        // file stays empty here, which marks a failure of the connection itself rather than of a
        // file.
        why.cause = ConnectionFailure::NoConnection;
        return false;
    }
    // Reads in parts follow the writes to their table.
    if (auto *driver = qobject_cast<SqlCipherDriver *>(db.driver())) {
        driver->setChangeCallback(&TableWatch::change, nullptr);
        driver->setWatchedTables(&TableWatch::watched);
    }

    DbOperation op;
    // A file that fails to attach is left out, and only its attach tells whether another
    // program holds it or it cannot be read as a database.
    QMap<QString, QSqlError> attachErrors;
    // A failed attach does not stop the setup: its error is kept and consulted only if that file's
    // required table is then not found.
    const auto attach = [&op, &attachErrors](const QString &sql, const QString &file) {
        if (!op.exec(sql))
            attachErrors.insert(file, op.query().lastError());
    };
    attach(QStringLiteral("ATTACH DATABASE 'mseg.db' AS num"), QStringLiteral("mseg.db"));
    attach(QStringLiteral("ATTACH DATABASE 'sys.db' AS sys"), QStringLiteral("sys.db"));
    // The folder is the caller's and may hold a quote: it goes in as an escaped literal.
    attach(QStringLiteral("ATTACH DATABASE %1 AS user").arg(DbOperation::quoted(userFile)),
           QStringLiteral("user.db"));
    for (const char *create : kMemoryTables)
        op.exec(QString::fromLatin1(create));

    for (const RequiredTable &required : kRequiredTables) {
        // hasRow is true when the search returns a row, which means the attach worked and the
        // table exists.
        if (op.hasRow(QString::fromLatin1(required.search)))
            continue;
        const QString file = QString::fromLatin1(required.file);
        // With no attach error for the file, the search's own error is used; NoError then means
        // the search ran and found nothing.
        const QSqlError error = attachErrors.value(file, op.query().lastError());
        // Read without an error, the table is not there: a database of another kind.
        why = error.type() == QSqlError::NoError ? ConnectionFailure{file, ConnectionFailure::Damaged, QString()}
                                                  : refusalOf(file, file == QLatin1String("user.db") ? userFile : file, error);
        return false;
    }

    for (const UserTable &table : kUserTables) {
        const QString name = QStringLiteral("user.") + QLatin1String(table.name);
        const QString check =
            QStringLiteral("select name from user.sqlite_master where type='table' and name='%1'")
                .arg(QLatin1String(table.name));
        QSqlError refusal;
        // Short-circuits: writeWhole runs only when the check finds no table. refusal stays
        // NoError when the table already exists.
        bool ready = op.hasRow(check) || DbOperation::writeWhole(name, [&](DbOperation &create) {
                         return create.exec(QString::fromLatin1(table.create));
                     }, &refusal);
        // Only the two client-keyed tables are rekeyed, and only once they are ready, so a failed
        // creation is not overwritten by a rekey result.
        for (const char *keyed : kClientKeyedTables) {
            if (ready && qstrcmp(keyed, table.name) == 0)
                ready = rekeyByClient(op, table, &refusal);
        }
        // A table the user's data needs that cannot be made: the file held by another program
        // past the wait, no room on its disk, a file or folder that cannot be written.
        if (!ready) {
            // A refusal with no SQLite result takes the SQLITE_OK branch: an empty native code
            // gives 0, so ofPlace(userFile) tells the cause from the file system.
            why = refusalOf(QStringLiteral("user.db"), userFile, refusal);
            return false;
        }
    }
    return true;
}

bool KOVDataBase::runExclusive(const std::function<bool()> &work)
{
    // Every operation holds this lock from before BEGIN until after COMMIT.
    DbLock::Holder locker;
    // locker releases the lock when it goes out of scope, after work returns.
    return work();
}

void KOVDataBase::setWaitedFor(QThread *thread, bool waitedFor)
{
    // The marks are kept by DbLock for each thread, so nested calls must be balanced.
    DbLock::instance().setWaitedFor(thread, waitedFor);
}

bool KOVDataBase::waitFor(QThread *thread, QDeadlineTimer deadline)
{
    // mark keeps the thread marked for the length of the wait and takes the mark back when waitFor
    // returns, whether the thread ended or not.
    const DbLock::WaitedFor mark(thread);
    // False when the deadline passes before the thread ends; the default deadline never passes.
    return thread->wait(deadline);
}

QString KOVDataBase::getProductName()
{
    return QStringLiteral("Halvane2021");
}

QString KOVDataBase::getAppVersion()
{
    return QStringLiteral("7.8.6");
}

QString KOVDataBase::getAppVersion2()
{
    // Returns the same text as getAppVersion.
    return getAppVersion();
}
