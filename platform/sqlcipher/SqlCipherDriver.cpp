#include "SqlCipherDriver.h"

#include "SqlCipherApi.h"
#include "SqlCipherResult.h"

#include <QSqlDatabase>
#include <QSqlDriverCreator>
#include <QSqlError>

#include <algorithm>
#include <iterator>
#include <mutex>

#include <unistd.h>

namespace {

// The segment installer works on the same files from a second process.
constexpr int kBusyTimeoutMs = 5000;
// How often a statement that finds a file busy looks again.
constexpr int kBusyLookUs = 1000;
// The share of a commit's wait that no stop cuts short (5 ms of 250): a few looks more for
// whoever waits on the stop.
constexpr int kCommitGraceShare = 50;
// The share of the wait a commit may hold the pending lock.
constexpr int kCommitShare = 20;

std::atomic<int> busyTimeoutMs{kBusyTimeoutMs};

// Set by the authorizer while a statement is prepared on this thread: it writes a file.
thread_local bool preparedFileWrite = false;

// Whether the authorizer's action changes a table, an index, a trigger, a view or the schema.
bool writes(int action)
{
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
        return true;
    default:
        return false;
    }
}

// Whether a PRAGMA named name, given argument (nullptr: none), writes the file of its database:
// it sets a value the file keeps in its header (its versions and identity, a journal kept as a
// write-ahead log, its page size, vacuum mode, default cache or encoding), or it writes
// the file's pages whatever its argument (an analysis writes its figures, where the SQLite
// loaded knows it). Reading a value, and setting one of the connection's own (busy_timeout,
// cache_size, foreign_keys, query_only, the key), write nothing.
bool pragmaWrites(const char *name, const char *argument)
{
    static const char *const setsAKeptValue[] = {
        "application_id", "auto_vacuum",    "default_cache_size", "encoding",
        "journal_mode",   "page_size",      "schema_version",     "user_version",
    };
    static const char *const writesPages[] = {"incremental_vacuum", "optimize", "wal_checkpoint"};
    const auto listed = [name](const auto &list) {
        return std::any_of(std::begin(list), std::end(list),
                           [name](const char *pragma) { return qstricmp(name, pragma) == 0; });
    };
    return name && (listed(writesPages) || (argument && listed(setsAKeptValue)));
}

// The database a PRAGMA that names none applies to, as SQLite applies it: every database of the
// connection (nullptr) for a journal mode, a checkpoint and an analysis, else "main".
const char *pragmaDatabase(const char *name, const char *schema)
{
    if (schema || !name)
        return schema;
    return qstricmp(name, "journal_mode") == 0 || qstricmp(name, "wal_checkpoint") == 0 || qstricmp(name, "optimize") == 0
               ? nullptr
               : "main";
}

} // namespace

SqlCipherDriver::SqlCipherDriver(QObject *parent)
    : QSqlDriver(parent)
{
}

SqlCipherDriver::~SqlCipherDriver()
{
    close();
}

void SqlCipherDriver::registerAsQSqlite()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        QSqlDatabase::registerSqlDriver(QStringLiteral("QSQLITE"),
                                        new QSqlDriverCreator<SqlCipherDriver>);
    });
}

bool SqlCipherDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case BatchOperations:
    case SimpleLocking:
    case FinishQuery:
        return true;
    case QuerySize:
    case NamedPlaceholders:
    case LowPrecisionNumbers:
    case EventNotifications:
    case MultipleResultSets:
    case CancelQuery:
        return false;
    }
    return false;
}

bool SqlCipherDriver::open(const QString &db, const QString &, const QString &password,
                           const QString &, int, const QString &)
{
    if (isOpen())
        close();

    const SqlCipherApi &api = SqlCipherApi::instance();
    if (!api.isLoaded())
        return failOpen(tr("Unable to load SQLCipher"), api.errorString(), SQLITE_ERROR);

    const QByteArray name = db.toUtf8();
    int rc = api.open_v2(name.constData(), &m_db,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                         nullptr);
    if (rc == SQLITE_OK && !password.isEmpty()) {
        const QByteArray key = password.toUtf8();
        rc = api.key(m_db, key.constData(), key.size());
    }
    if (rc == SQLITE_OK)
        rc = api.busy_handler(m_db, &SqlCipherDriver::waitWhileBusy, this);
    if (rc != SQLITE_OK) {
        const QString detail = m_db ? QString::fromUtf8(api.errmsg(m_db)) : QString();
        api.close_v2(m_db);
        m_db = nullptr;
        return failOpen(tr("Error opening database"), detail, rc);
    }

    m_password = password;
    m_memoryMain = db == QLatin1String(":memory:") || db.isEmpty();
    installChangeHooks();
    setOpen(true);
    setOpenError(false);
    return true;
}

int SqlCipherDriver::busyWaitMs()
{
    return busyTimeoutMs.load();
}

int SqlCipherDriver::busyCommitWaitMs()
{
    return qMax(1, busyWaitMs() / kCommitShare);
}

void SqlCipherDriver::setBusyWaitMs(int ms)
{
    busyTimeoutMs = ms > 0 ? ms : kBusyTimeoutMs;
}

void SqlCipherDriver::setBusyStop(BusyStop stop)
{
    m_busyStop = stop;
}

bool SqlCipherDriver::isInTransaction() const
{
    return m_db && !SqlCipherApi::instance().get_autocommit(m_db);
}

void SqlCipherDriver::setChangeCallback(ChangeCallback callback, void *context)
{
    m_changeCallback = callback;
    m_changeContext = context;
    installChangeHooks();
}

void SqlCipherDriver::setWatchedTables(WatchedCallback watched)
{
    m_watched = watched;
}

void SqlCipherDriver::setFileWritesOnlyInTransactions(bool on)
{
    m_fileWritesOnlyInTransactions = on;
    installChangeHooks();
}

bool SqlCipherDriver::takeFileWriteNote()
{
    const bool noted = preparedFileWrite;
    preparedFileWrite = false;
    return noted;
}

void SqlCipherDriver::installChangeHooks()
{
    if (!m_db)
        return;
    const SqlCipherApi &api = SqlCipherApi::instance();
    const bool watched = m_changeCallback != nullptr;
    api.update_hook(m_db, watched ? &SqlCipherDriver::reportRow : nullptr, this);
    api.rollback_hook(m_db, watched ? &SqlCipherDriver::reportRollback : nullptr, this);
    api.commit_hook(m_db, watched ? &SqlCipherDriver::noteCommit : nullptr, this);
    api.set_authorizer(m_db, watched || m_fileWritesOnlyInTransactions ? &SqlCipherDriver::authorize : nullptr,
                       this);
    m_committing = false;
}

void SqlCipherDriver::reportRow(void *driver, int operation, const char *schema, const char *table,
                                long long rowid)
{
    const auto *self = static_cast<SqlCipherDriver *>(driver);
    const Change change = operation == SQLITE_INSERT   ? Change::RowInserted
                          : operation == SQLITE_DELETE ? Change::RowDeleted
                                                       : Change::RowUpdated;
    self->m_changeCallback(self->m_changeContext, change, schema, table, rowid);
}

void SqlCipherDriver::reportRollback(void *driver)
{
    auto *self = static_cast<SqlCipherDriver *>(driver);
    // A commit that failed (another program holds the file) ends here too.
    self->m_committing = false;
    self->m_changeCallback(self->m_changeContext, Change::RolledBack, nullptr, nullptr, 0);
}

// Called before the transaction's changes are written: the commit may still fail and end in a
// rollback, so it is told once it held (confirmCommit).
int SqlCipherDriver::noteCommit(void *driver)
{
    static_cast<SqlCipherDriver *>(driver)->m_committing = true;
    return 0;
}

void SqlCipherDriver::stepped(int rc) const
{
    m_inCommit = false;
    // Not SQLITE_LOCKED: without a shared cache only a statement of this connection in progress
    // refuses that way, and running the statement again meets it again.
    if ((rc & 0xff) == SQLITE_BUSY)
        ++m_busyRefusals;
    confirmCommit();
}

void SqlCipherDriver::confirmCommit() const
{
    if (!m_committing || !m_db || !m_changeCallback || !SqlCipherApi::instance().get_autocommit(m_db))
        return;
    m_committing = false;
    m_changeCallback(m_changeContext, Change::Committed, nullptr, nullptr, 0);
}

// Asked while a statement is prepared. SQLITE_IGNORE for a DELETE turns off the emptying of a
// whole table at once, so that the rows go one by one and each reaches the update hook; that
// costs twice the time, so only the tables someone watches pay it when that is known. The
// schema's own tables stay as they are, and so does the table a DROP removes (asked just after
// the DROP itself): ignoring either DELETE would skip the DROP altogether.
// A write's schema is noted as the statement is prepared: one of a file runs only in a
// transaction, where it is asked for. A PRAGMA comes with its name, its argument and the
// database it names.
int SqlCipherDriver::authorize(void *driver, int action, const char *table, const char *detail,
                               const char *schema, const char *)
{
    auto *self = static_cast<SqlCipherDriver *>(driver);
    const bool pragma = action == SQLITE_PRAGMA;
    if (self->m_fileWritesOnlyInTransactions && (writes(action) || (pragma && pragmaWrites(table, detail)))) {
        // An ALTER TABLE names its database third; a PRAGMA may name none.
        const char *written = action == SQLITE_ALTER_TABLE ? table : pragma ? pragmaDatabase(table, schema) : schema;
        const bool inMemory = written
                              && (qstricmp(written, "temp") == 0 || (self->m_memoryMain && qstricmp(written, "main") == 0));
        preparedFileWrite = preparedFileWrite || !inMemory;
    }
    if (!self->m_changeCallback)
        return SQLITE_OK;
    const bool dropped = self->m_dropping && action == SQLITE_DELETE;
    self->m_dropping = action == SQLITE_DROP_TABLE || action == SQLITE_DROP_VIEW;
    if (action == SQLITE_DELETE && !dropped && schema && table && qstrcmp(schema, "main") != 0
        && qstrcmp(schema, "temp") != 0 && qstrnicmp(table, "sqlite_", 7) != 0
        && (!self->m_watched || self->m_watched(schema, table)))
        return SQLITE_IGNORE;
    return SQLITE_OK;
}

// Waits for a file another connection holds for up to busyWaitMs(), looking again every
// millisecond. SQLite's own wait looks every 100 ms after its first tries, and a writer that
// commits part after part lets the file go for a moment at a time, which such a wait missed
// again and again: a reader of another program waited up to 4.8 s beside commits that each held
// the file some 10 ms. A commit waits holding the pending lock, so for a short while only.
int SqlCipherDriver::waitWhileBusy(void *driver, int tries)
{
    auto *self = static_cast<SqlCipherDriver *>(driver);
    if (tries == 0)
        self->m_busySince.start();
    // A commit holds the pending lock from its first try, so a reader that lets the file go for a
    // moment (another program resetting its statement, a millisecond apart) is kept out from
    // then on: its first looks are not cut short, or a commit beside such a reader would take
    // the file only where its one try met that moment, and a write in parts whose window waits
    // every few parts run out its bound.
    const bool mayStop = !self->m_inCommit || self->m_busySince.hasExpired(busyCommitWaitMs() / kCommitGraceShare);
    if (self->m_busySince.hasExpired(self->m_inCommit ? busyCommitWaitMs() : busyWaitMs())
        || (mayStop && self->m_busyStop && self->m_busyStop()))
        return 0;
    ++self->m_busyLooks;
    ::usleep(kBusyLookUs);
    return 1;
}

bool SqlCipherDriver::failOpen(const QString &text, const QString &detail, int code)
{
    setLastError(QSqlError(text, detail, QSqlError::ConnectionError, QString::number(code)));
    setOpenError(true);
    return false;
}

void SqlCipherDriver::close()
{
    if (m_db) {
        // Statements that queries still hold keep the handle alive until they are finalized.
        SqlCipherApi::instance().close_v2(m_db);
        m_db = nullptr;
    }
    m_password.clear();
    setOpen(false);
    setOpenError(false);
}

QSqlResult *SqlCipherDriver::createResult() const
{
    return new SqlCipherResult(this);
}

bool SqlCipherDriver::beginTransaction()
{
    return runTransactionStatement("BEGIN", tr("Unable to begin transaction"));
}

bool SqlCipherDriver::commitTransaction()
{
    return runTransactionStatement("COMMIT", tr("Unable to commit transaction"));
}

bool SqlCipherDriver::rollbackTransaction()
{
    return runTransactionStatement("ROLLBACK", tr("Unable to roll back transaction"));
}

bool SqlCipherDriver::runTransactionStatement(const char *statement, const QString &failure)
{
    if (!isOpen() || isOpenError())
        return false;
    const SqlCipherApi &api = SqlCipherApi::instance();
    stepping(qstrcmp(statement, "COMMIT") == 0);
    const int rc = api.exec(m_db, statement, nullptr, nullptr, nullptr);
    stepped(rc);
    if (rc == SQLITE_OK)
        return true;
    setLastError(QSqlError(failure, QString::fromUtf8(api.errmsg(m_db)),
                           QSqlError::TransactionError, QString::number(rc)));
    return false;
}
