/*
 * Runs one SQL statement on the driver's open connection for Qt's query classes. prepare() copies
 * a password into a keyless ATTACH as a bound parameter, notes whether the statement commits or
 * writes a file, and refuses text holding a second statement. exec() and execBatch() bind values
 * and step once per run, which carries a write out in full. fetch() steps further rows only when
 * asked, and a backward seek rewinds and steps again from the start. The driver's stepping() and
 * stepped() bracket every step, so it can time busy waits and count refusals.
 */
#include "SqlCipherResult.h"

#include "SqlCipherApi.h"
#include "SqlCipherDriver.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace {

// Named parameter appended to a keyless ATTACH; bindValues() finds its index and binds the
// password there, apart from the caller's positional values.
const char kKeyParameter[] = ":kovsqlcipher_attach_key";

const SqlCipherApi &api()
{
    return SqlCipherApi::instance();
}

// Characters that continue an unquoted word; every code unit at or above 0x80 counts, so names
// with non-ASCII letters scan as one word.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')
        || c.unicode() >= 0x80;
}

// For "ATTACH [DATABASE] expr AS name" without a KEY clause, the end of its last token, where
// the clause goes; -1 for any other statement. Only the first statement of sql counts.
int keylessAttachEnd(const QString &sql)
{
    // Example: "ATTACH 'x.db' AS aux" scans as ATTACH, 'x.db', AS (asToken 2) and aux, and returns
    // 20, the end of aux, where prepare() inserts the KEY clause.
    const int length = sql.size();
    int i = 0;
    int depth = 0;
    int tokenCount = 0;
    int asToken = -1;
    int lastEnd = 0;
    while (i < length) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // A line comment runs to its newline, or to the end when there is none; lastEnd does not
        // move, so a KEY clause goes before a trailing comment rather than into it.
        if (sql.midRef(i, 2) == QLatin1String("--")) {
            const int newline = sql.indexOf(QLatin1Char('\n'), i);
            i = newline < 0 ? length : newline + 1;
            continue;
        }
        if (sql.midRef(i, 2) == QLatin1String("/*")) {
            const int close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? length : close + 2;
            continue;
        }
        // A semicolon outside parentheses ends the first statement; later text is left for
        // holdsStatement() to refuse.
        if (c == QLatin1Char(';') && depth == 0)
            break;

        const int start = i;
        bool word = false;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')
            || c == QLatin1Char('[')) {
            // Quoted text or name; a doubled quote stays inside it.
            const QChar quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < length) {
                if (sql.at(i) != quote) {
                    ++i;
                } else if (quote != QLatin1Char(']') && i + 1 < length && sql.at(i + 1) == quote) {
                    i += 2;
                } else {
                    ++i;
                    break;
                }
            }
        } else if (isWordCharacter(c)) {
            while (i < length && isWordCharacter(sql.at(i)))
                ++i;
            word = true;
        } else {
            // Depth keeps words inside brackets, such as the AS of a CAST in the file expression,
            // from being taken for the statement's AS or KEY.
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            ++i;
        }
        lastEnd = i;

        const QStringRef token = sql.midRef(start, i - start);
        // The first token must be the word ATTACH; an optional DATABASE is just one more word
        // before AS.
        if (tokenCount == 0) {
            if (!word || token.compare(QLatin1String("ATTACH"), Qt::CaseInsensitive) != 0)
                return -1;
        } else if (word && depth == 0) {
            // Only a KEY that comes after the schema name, at depth 0, counts as the clause, so a
            // schema named key is not taken for one.
            if (asToken < 0 && token.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
                asToken = tokenCount;
            else if (asToken >= 0 && tokenCount > asToken + 1
                     && token.compare(QLatin1String("KEY"), Qt::CaseInsensitive) == 0)
                return -1;
        }
        ++tokenCount;
    }
    // Without an AS the statement is left unchanged and SQLite parses it as written.
    return asToken >= 0 ? lastEnd : -1;
}

// Whether the text after a statement holds more than blanks and comments.
bool holdsStatement(sqlite3 *db, const char *tail)
{
    // A tail of blanks or comments prepares with SQLITE_OK and no statement; a prepare error also
    // counts, so text that fails to parse is refused rather than ignored.
    sqlite3_stmt *next = nullptr;
    const int rc = api().prepare_v2(db, tail, -1, &next, nullptr);
    api().finalize(next);
    return rc != SQLITE_OK || next;
}

// The field type SQLite's affinity rules give a declared column type.
QVariant::Type fieldType(const char *declaredType)
{
    // Checks run in affinity order, so "FLOATING POINT" gives LongLong because INT is found first;
    // "VARCHAR(20)" gives String, "REAL" or "NUMERIC" give Double, and a missing declared type (an
    // expression column) gives String.
    const QByteArray type = QByteArray(declaredType).toUpper();
    if (type.contains("INT"))
        return QVariant::LongLong;
    if (type.isEmpty() || type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT"))
        return QVariant::String;
    if (type.contains("BLOB"))
        return QVariant::ByteArray;
    return QVariant::Double;
}

} // namespace

SqlCipherResult::SqlCipherResult(const SqlCipherDriver *driver)
    : QSqlResult(driver)
{
}

SqlCipherResult::~SqlCipherResult()
{
    finalize();
}

// Reads the driver's handle through its friendship; null when the connection is not open.
sqlite3 *SqlCipherResult::connection() const
{
    const auto *cipherDriver = static_cast<const SqlCipherDriver *>(driver());
    return cipherDriver ? cipherDriver->m_db : nullptr;
}

QString SqlCipherResult::password() const
{
    const auto *cipherDriver = static_cast<const SqlCipherDriver *>(driver());
    return cipherDriver ? cipherDriver->m_password : QString();
}

// Clears every per-statement note as well, so a failed prepare leaves no stale key index, write
// flag or row position.
void SqlCipherResult::finalize()
{
    if (m_stmt) {
        api().finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_keyParameter = 0;
    m_writesFile = false;
    m_stepRow = -1;
    m_rowCount = -1;
}

// Rewinds the statement and drops its lock; bound values stay, and data() reports nothing until a
// row is stepped again.
void SqlCipherResult::restart()
{
    api().reset(m_stmt);
    m_stepRow = -1;
}

bool SqlCipherResult::prepare(const QString &query)
{
    finalize();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    setSelect(false);

    sqlite3 *db = connection();
    if (!db) {
        setLastError(QSqlError(tr("Database not open"), QString(), QSqlError::ConnectionError));
        return false;
    }

    QString sql = query;
    // Only a connection with a password adds a key: "ATTACH 'b.db' AS b" becomes "ATTACH 'b.db' AS
    // b KEY :kovsqlcipher_attach_key".
    const int keyAt = password().isEmpty() ? -1 : keylessAttachEnd(sql);
    if (keyAt >= 0)
        sql.insert(keyAt, QLatin1String(" KEY ") + QLatin1String(kKeyParameter));

    const QByteArray text = sql.toUtf8();
    // The first six bytes, trimmed and upper-cased, pick out COMMIT and END; their busy waits are
    // timed as a commit's.
    const QByteArray start = text.trimmed().left(6).toUpper();
    m_commits = start == "COMMIT" || start.startsWith("END");
    const char *tail = nullptr;
    // Discards any note left on this thread, so the note read right after prepare_v2 belongs to
    // this statement alone.
    SqlCipherDriver::takeFileWriteNote();
    const int rc = api().prepare_v2(db, text.constData(), text.size() + 1, &m_stmt, &tail);
    m_writesFile = SqlCipherDriver::takeFileWriteNote();
    if (rc != SQLITE_OK) {
        setStatementError(tr("Unable to prepare statement"), rc);
        finalize();
        return false;
    }
    // Text of blanks or comments prepares with SQLITE_OK but gives no statement.
    if (!m_stmt) {
        setLastError(QSqlError(tr("Unable to prepare statement"), tr("The statement is empty"),
                               QSqlError::StatementError));
        return false;
    }
    if (holdsStatement(db, tail)) {
        setLastError(QSqlError(tr("Unable to execute multiple statements at a time"), QString(),
                               QSqlError::StatementError));
        finalize();
        return false;
    }
    // bindValues() skips this index when it hands out the caller's values.
    if (keyAt >= 0)
        m_keyParameter = api().bind_parameter_index(m_stmt, kKeyParameter);
    return true;
}

bool SqlCipherResult::exec()
{
    return execute(boundValues());
}

bool SqlCipherResult::reset(const QString &query)
{
    // Runs the new statement with no bound values.
    return prepare(query) && execute(QVector<QVariant>());
}

bool SqlCipherResult::execute(const QVector<QVariant> &values)
{
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    m_rowsAffected = -1;
    if (!m_stmt) {
        setLastError(QSqlError(tr("Unable to execute statement"), tr("No statement prepared"),
                               QSqlError::StatementError));
        return false;
    }
    // The rows affected are the connection's change total after the run minus the total before it.
    const int changesBefore = api().total_changes(connection());
    if (!runRow(values))
        return false;
    m_rowsAffected = api().total_changes(connection()) - changesBefore;
    // A statement with result columns counts as a select even when its first step found no row.
    setSelect(api().column_count(m_stmt) > 0);
    setActive(true);
    return true;
}

// Each bound value must be a list, one per column, all of one length; with lists of three values
// the statement runs three times, row i taking element i of every list, and empty lists run it
// zero times and succeed.
bool SqlCipherResult::execBatch(bool)
{
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    m_rowsAffected = -1;
    if (!m_stmt) {
        setLastError(QSqlError(tr("Unable to execute batch"), tr("No statement prepared"),
                               QSqlError::StatementError));
        return false;
    }

    const QVector<QVariant> &bound = boundValues();
    QVector<QVariantList> columns;
    columns.reserve(bound.size());
    for (const QVariant &column : bound)
        columns.append(column.toList());
    if (columns.isEmpty()) {
        setLastError(QSqlError(tr("Unable to execute batch"), tr("No value lists bound"),
                               QSqlError::StatementError));
        return false;
    }
    const int rows = columns.first().size();
    for (const QVariantList &column : qAsConst(columns)) {
        if (column.size() != rows) {
            setLastError(QSqlError(tr("Unable to execute batch"),
                                   tr("The value lists differ in length"),
                                   QSqlError::StatementError));
            return false;
        }
    }

    const int changesBefore = api().total_changes(connection());
    QVector<QVariant> values(columns.size());
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < columns.size(); ++i)
            values[i] = columns.at(i).at(row);
        if (!runRow(values)) {
            // The rows already run stay written, and the count covers them.
            m_rowsAffected = api().total_changes(connection()) - changesBefore;
            return false;
        }
    }
    m_rowsAffected = api().total_changes(connection()) - changesBefore;
    setSelect(api().column_count(m_stmt) > 0);
    setActive(true);
    return true;
}

bool SqlCipherResult::runRow(const QVector<QVariant> &values)
{
    // Rewinds first, so the previous run's rows and lock are gone before anything is bound.
    restart();
    m_rowCount = -1;
    const auto *cipherDriver = static_cast<const SqlCipherDriver *>(driver());
    // A nonzero autocommit means no transaction is open; the statement is refused before binding
    // or stepping, so nothing is written.
    if (m_writesFile && cipherDriver && cipherDriver->m_fileWritesOnlyInTransactions
        && api().get_autocommit(connection())) {
        setLastError(QSqlError(tr("Unable to execute statement"),
                               tr("A statement that writes a database file runs only inside a transaction"),
                               QSqlError::StatementError, QString::number(SQLITE_MISUSE)));
        return false;
    }
    if (!bindValues(values))
        return false;
    // Stepping to the first row runs a write completely; a failure shows here.
    return stepRow() || m_rowCount >= 0;
}

bool SqlCipherResult::bindValues(const QVector<QVariant> &values)
{
    const int count = api().bind_parameter_count(m_stmt);
    // The injected key is not the caller's: ATTACH ? AS b with a password has two parameters and
    // takes one value.
    if (values.size() != count - (m_keyParameter > 0 ? 1 : 0)) {
        setLastError(QSqlError(tr("Parameter count mismatch"), QString(),
                               QSqlError::StatementError));
        return false;
    }
    int next = 0;
    for (int index = 1; index <= count; ++index) {
        int rc;
        if (index == m_keyParameter) {
            // The key is the password's UTF-8; SQLITE_TRANSIENT makes SQLite copy it before the
            // local array is freed.
            const QByteArray key = password().toUtf8();
            rc = api().bind_text(m_stmt, index, key.constData(), key.size(), SQLITE_TRANSIENT);
        } else {
            rc = bindValue(index, values.at(next++));
        }
        if (rc != SQLITE_OK) {
            setStatementError(tr("Unable to bind parameters"), rc);
            return false;
        }
    }
    return true;
}

int SqlCipherResult::bindValue(int index, const QVariant &value)
{
    // Null values of every type bind as SQL NULL; booleans and integer types bind as 64-bit
    // integers, floating types as doubles, byte arrays as blobs and anything else as its string
    // form in UTF-8.
    if (value.isNull())
        return api().bind_null(m_stmt, index);
    switch (value.userType()) {
    case QMetaType::QByteArray: {
        const QByteArray blob = value.toByteArray();
        return api().bind_blob(m_stmt, index, blob.constData(), blob.size(), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return api().bind_int64(m_stmt, index, value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return api().bind_double(m_stmt, index, value.toDouble());
    default: {
        const QByteArray text = value.toString().toUtf8();
        return api().bind_text(m_stmt, index, text.constData(), text.size(), SQLITE_TRANSIENT);
    }
    }
}

// Tells the driver whether this step ends a transaction, then hands it the result for busy and
// commit accounting.
bool SqlCipherResult::stepRow()
{
    const auto *cipherDriver = static_cast<const SqlCipherDriver *>(driver());
    if (cipherDriver)
        cipherDriver->stepping(m_commits);
    const int rc = api().step(m_stmt);
    if (cipherDriver)
        cipherDriver->stepped(rc);
    if (rc == SQLITE_ROW) {
        ++m_stepRow;
        return true;
    }
    // After SQLITE_DONE the count is one past the last row stepped: three rows leave m_stepRow 2
    // and m_rowCount 3; an error leaves the count at -1.
    if (rc == SQLITE_DONE)
        m_rowCount = m_stepRow + 1;
    else
        setStatementError(tr("Unable to fetch row"), rc);
    // A statement run to its end or failed is rewound at once, so it holds no lock.
    restart();
    return false;
}

void SqlCipherResult::setStatementError(const QString &text, int code)
{
    sqlite3 *db = connection();
    setLastError(QSqlError(text, db ? QString::fromUtf8(api().errmsg(db)) : QString(),
                           QSqlError::StatementError, QString::number(code)));
}

QVariant SqlCipherResult::data(int column)
{
    // Answers only for the row the statement holds now; after a rewind m_stepRow no longer matches
    // at().
    if (!m_stmt || m_stepRow != at() || column < 0 || column >= api().column_count(m_stmt))
        return QVariant();
    switch (api().column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return qlonglong(api().column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return api().column_double(m_stmt, column);
    case SQLITE_BLOB: {
        const auto *blob = static_cast<const char *>(api().column_blob(m_stmt, column));
        return QByteArray(blob, api().column_bytes(m_stmt, column));
    }
    // SQL NULL comes back as a null QVariant of String type.
    case SQLITE_NULL:
        return QVariant(QVariant::String);
    default: {
        const auto *text = reinterpret_cast<const char *>(api().column_text(m_stmt, column));
        return QString::fromUtf8(text, api().column_bytes(m_stmt, column));
    }
    }
}

bool SqlCipherResult::isNull(int column)
{
    return !m_stmt || m_stepRow != at() || api().column_type(m_stmt, column) == SQLITE_NULL;
}

bool SqlCipherResult::fetch(int row)
{
    // Once the count is known, rows past it are refused without stepping.
    if (!m_stmt || !isSelect() || row < 0 || (m_rowCount >= 0 && row >= m_rowCount))
        return false;
    // A backward seek rewinds and steps again from the first row: fetch(1) while at row 4 takes
    // two steps.
    if (row < m_stepRow)
        restart();
    while (m_stepRow < row) {
        if (!stepRow())
            return false;
    }
    setAt(row);
    return true;
}

bool SqlCipherResult::fetchFirst()
{
    return fetch(0);
}

bool SqlCipherResult::fetchLast()
{
    if (!m_stmt || !isSelect())
        return false;
    // Steps to the end to learn the count; fetch() then steps again from the rewound start to the
    // last row, and an empty result gives fetch(-1), which fails.
    while (m_rowCount < 0) {
        if (!stepRow() && m_rowCount < 0)
            return false;
    }
    return fetch(m_rowCount - 1);
}

int SqlCipherResult::size()
{
    // The count is known only after stepping through every row, so none is reported in advance.
    return -1;
}

int SqlCipherResult::numRowsAffected()
{
    return m_rowsAffected;
}

QVariant SqlCipherResult::lastInsertId() const
{
    sqlite3 *db = connection();
    if (!isActive() || !db)
        return QVariant();
    // The connection's last inserted rowid; 0 reads as no id.
    const qint64 id = api().last_insert_rowid(db);
    return id ? QVariant(qlonglong(id)) : QVariant();
}

QSqlRecord SqlCipherResult::record() const
{
    QSqlRecord record;
    if (!m_stmt || !isActive() || !isSelect())
        return record;
    // Column names and declared types come from the prepared statement, without stepping it.
    const int count = api().column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        record.append(QSqlField(QString::fromUtf8(api().column_name(m_stmt, i)),
                                fieldType(api().column_decltype(m_stmt, i))));
    }
    return record;
}

void SqlCipherResult::detachFromResultSet()
{
    // Rewinds without finalizing, so the statement can run again.
    if (m_stmt)
        restart();
}
