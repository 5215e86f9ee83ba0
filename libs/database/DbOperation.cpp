#include "DbOperation_p.h"

#include <QRecursiveMutex>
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
    // About 20 ms of the database a part; the texts go into the map once the part let it go.
    constexpr int PartRows = 1024;
    const QLatin1String selectWord("select ");
    Q_ASSERT(select.startsWith(selectWord));
    if (keys.isEmpty())
        return {};
    // Each part seeks its first row by the rowid and walks on in stored order: an index the
    // condition could use (a primary key's) would make each part walk all of the list's rows.
    const int where = select.indexOf(QLatin1String(" where "), 0, Qt::CaseInsensitive);
    Q_ASSERT(where > 0);
    const QString sql = selectWord + QLatin1String("rowid, ") + select.mid(selectWord.size(), where - selectWord.size())
                        + QLatin1String(" not indexed") + select.mid(where)
                        + QStringLiteral(" and rowid > ? order by rowid limit %1").arg(PartRows);
    QMultiMap<QString, QString> map;
    QVector<QString> part;
    part.reserve(PartRows * keys.size());
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        if (QThread::currentThread()->isInterruptionRequested())
            return {};
        part.resize(0);
        {
            DbOperation op;
            QVariantList bound = values;
            bound << after;
            if (!op.exec(sql, bound))
                return {};
            QSqlQuery &query = op.query();
            while (query.next()) {
                after = query.value(0).toLongLong();
                for (int i = 0; i < keys.size(); ++i)
                    part << query.value(i + 1).toString();
            }
        }
        for (int i = 0; i < part.size(); ++i)
            map.insert(keys.at(i % keys.size()), part.at(i));
        if (part.size() < PartRows * keys.size())
            return map;
    }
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
