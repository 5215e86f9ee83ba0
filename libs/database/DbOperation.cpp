#include "DbOperation_p.h"

#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QThread>
#include <QVector>

#include <limits>

namespace {

QSqlDatabase &storedConnection()
{
    static QSqlDatabase db;
    return db;
}

} // namespace

QRecursiveMutex &DbOperation::lock()
{
    static QRecursiveMutex mutex;
    return mutex;
}

void DbOperation::setConnection(const QSqlDatabase &db)
{
    QMutexLocker locker(&lock());
    storedConnection() = db;
}

QSqlDatabase DbOperation::connection()
{
    QMutexLocker locker(&lock());
    return storedConnection();
}

DbOperation::DbOperation(Kind kind)
    : m_locker(&lock())
    , m_query(storedConnection())
    , m_write(kind == Write)
{
    if (m_write)
        m_began = m_query.exec(QStringLiteral("BEGIN"));
}

DbOperation::~DbOperation()
{
    commit();
}

bool DbOperation::commit()
{
    if (!m_write)
        return false;
    m_write = false;
    if (!m_began)
        return false;
    m_query.finish();
    if (m_query.exec(QStringLiteral("COMMIT")))
        return true;
    m_query.exec(QStringLiteral("ROLLBACK"));
    return false;
}

bool DbOperation::commitIf(bool ok)
{
    if (ok)
        return commit();
    rollback();
    return false;
}

void DbOperation::rollback()
{
    if (!m_write)
        return;
    m_write = false;
    if (m_began) {
        m_query.finish();
        m_query.exec(QStringLiteral("ROLLBACK"));
    }
}

bool DbOperation::exec(const QString &sql, const QVariantList &values)
{
    if (!m_query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        m_query.addBindValue(value);
    return m_query.exec();
}

bool DbOperation::execBatch(const QString &sql, const QList<QVariantList> &columns)
{
    if (!m_query.prepare(sql))
        return false;
    for (const QVariantList &column : columns)
        m_query.addBindValue(column);
    return m_query.execBatch();
}

bool DbOperation::execBatch(const QString &sql, int rowCount,
                            const std::function<QList<QVariantList>(int first, int count)> &part)
{
    // A part holds a few megabytes of values at most; the statement is prepared once a part.
    constexpr int PartRows = 4096;
    for (int first = 0; first < rowCount; first += PartRows) {
        if (!execBatch(sql, part(first, qMin(PartRows, rowCount - first))))
            return false;
    }
    return true;
}

QString DbOperation::text(const QString &sql, const QVariantList &values)
{
    if (exec(sql, values) && m_query.next())
        return m_query.value(0).toString();
    return QString();
}

qlonglong DbOperation::number(const QString &sql, const QVariantList &values)
{
    if (exec(sql, values) && m_query.next())
        return m_query.value(0).toLongLong();
    return 0;
}

bool DbOperation::hasRow(const QString &sql, const QVariantList &values)
{
    return exec(sql, values) && m_query.next();
}

QStringList DbOperation::column(const QString &sql, const QVariantList &values)
{
    QStringList result;
    if (exec(sql, values)) {
        while (m_query.next())
            result.append(m_query.value(0).toString());
    }
    return result;
}

QMultiMap<QString, QString> DbOperation::rows(const QString &sql, const QStringList &keys,
                                              const QVariantList &values)
{
    QMultiMap<QString, QString> map;
    if (exec(sql, values))
        appendRows(m_query, keys, map);
    return map;
}

QMultiMap<QString, QString> DbOperation::rowsInParts(const QString &select, const QStringList &keys,
                                                     const QVariantList &values)
{
    // A part reads at most PartRows rows of the list among WindowRows rows of the table (a few
    // milliseconds of the database either way); the texts go into the map once it let go.
    constexpr int PartRows = 1024;
    constexpr qint64 WindowRows = 8 * PartRows;
    // Writes between the parts of a read start it again; past this many, it is read whole.
    constexpr int MostReads = 3;
    static const QRegularExpression shape(QStringLiteral("^\\s*select\\s+(.+?)\\s+from\\s+(\\S+)\\s+where\\s+(.+)$"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = shape.match(select);
    if (!match.hasMatch() || keys.isEmpty()) {
        DbOperation op;
        return op.rows(select, keys, values);
    }
    const QString table = match.captured(2);
    // No index: each part seeks its rows by the rowid (the planner would take a primary key's
    // index, and each part would walk all of the list's rows).
    const QString from = QLatin1String(" from ") + table + QLatin1String(" not indexed where (") + match.captured(3)
                         + QLatin1String(")");
    const QString partSql = QLatin1String("select rowid, ") + match.captured(1) + from
                            + QStringLiteral(" and rowid > ? and rowid <= ? order by rowid limit %1").arg(PartRows);
    QVector<QString> part;
    part.reserve(PartRows * keys.size());
    for (int read = 0; read < MostReads; ++read) {
        QMultiMap<QString, QString> map;
        qint64 changes = -1;
        qint64 after = 0;
        qint64 last = 0;
        bool settled = true;
        for (bool more = true; more && settled;) {
            if (QThread::currentThread()->isInterruptionRequested())
                return {};
            part.resize(0);
            {
                DbOperation op;
                // A list the sync stores anew between two parts moves its rows past the place
                // the read has reached, or before it.
                const qint64 now = op.number(QStringLiteral("select total_changes()"));
                if (changes >= 0 && now != changes) {
                    settled = false;
                    break;
                }
                if (changes < 0) {
                    // Each alone: the two in one statement walk the table.
                    after = op.number(QLatin1String("select min(rowid) from ") + table) - 1;
                    last = op.number(QLatin1String("select max(rowid) from ") + table);
                }
                changes = now;
                QVariantList bound = values;
                bound << after << after + WindowRows;
                if (!op.exec(partSql, bound))
                    return {};
                QSqlQuery &query = op.query();
                qint64 rowid = after;
                while (query.next()) {
                    rowid = query.value(0).toLongLong();
                    for (int i = 0; i < keys.size(); ++i)
                        part << query.value(i + 1).toString();
                }
                after = part.size() == PartRows * keys.size() ? rowid : after + WindowRows;
                more = after < last;
            }
            for (int i = 0; i < part.size(); ++i)
                map.insert(keys.at(i % keys.size()), part.at(i));
            // The lock is not fair: taken again at once, a thread waiting for it (the window's)
            // might wait out the whole read.
            QThread::usleep(100);
        }
        if (settled)
            return map;
    }
    DbOperation op;
    return op.rows(QLatin1String("select ") + match.captured(1) + from + QLatin1String(" order by rowid"), keys, values);
}

void DbOperation::appendRows(QSqlQuery &query, const QStringList &keys,
                             QMultiMap<QString, QString> &map)
{
    while (query.next()) {
        for (int i = 0; i < keys.size(); ++i)
            map.insert(keys.at(i), query.value(i).toString());
    }
}

QString DbOperation::quoted(const QString &value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}
