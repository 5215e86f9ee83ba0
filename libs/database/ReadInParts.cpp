#include "ReadInParts_p.h"

#include "DbLock_p.h"
#include "DbOperation_p.h"
#include "TableWatch_p.h"

#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace {

// A part reads at most PartRows rows of the list among WindowRows rows of the table: a few
// milliseconds of the database either way (340,654 rows of a heavy user's quick check read
// in 3.2 s, the window's read waiting under 10 ms).
constexpr int PartRows = 1024;
constexpr qint64 WindowRows = 8 * PartRows;
// Rows that come in behind the read start it again; past this many reads the list is taken
// as read (such rows are new: missing them is reading a moment before they came).
constexpr int MostReads = 3;

} // namespace

ReadInParts::ReadInParts(const QString &select, const QStringList &keys, const QVariantList &values)
    : m_keys(keys)
    , m_values(values)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\s*select\\s+(.+?)\\s+from\\s+([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*)(?:\\s+where\\s+(.+))?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = shape.match(select);
    m_parted = match.hasMatch() && !keys.isEmpty();
    if (!m_parted)
        return;
    m_schema = match.captured(2).toUtf8();
    m_table = match.captured(3).toUtf8();
    const QString table = match.captured(2) + QLatin1Char('.') + match.captured(3);
    const QString condition = match.captured(4);
    // No index: each part seeks its rows by the rowid (the planner would take a primary key's
    // index, and each part would walk all of the list's rows). The condition is bracketed, so
    // that a top-level "or" stays inside it.
    m_partSql = QLatin1String("select rowid, ") + match.captured(1) + QLatin1String(" from ") + table
                + QLatin1String(" not indexed where ")
                + (condition.isEmpty() ? QString() : QLatin1Char('(') + condition + QLatin1String(") and "))
                + QStringLiteral("rowid > ? and rowid <= ? order by rowid limit %1").arg(PartRows);
    // Each alone: the two in one statement walk the table.
    m_firstSql = QLatin1String("select min(rowid) from ") + table;
    m_lastSql = QLatin1String("select max(rowid) from ") + table;
}

bool ReadInParts::read()
{
    if (!m_parted)
        return false;
    TableWatch watch(m_schema, m_table);
    QVector<qint64> rowids;
    QVector<QString> texts;
    QVector<qint64> deleted;
    rowids.reserve(PartRows);
    texts.reserve(PartRows * m_keys.size());
    for (;;) {
        if (QThread::currentThread()->isInterruptionRequested())
            return false;
        if (!readPart(watch, rowids, texts, deleted))
            return false;
        // The texts go into the list once the part has let the database go.
        drop(deleted);
        m_rowids += rowids;
        m_texts += texts;
        m_gone.resize(m_rowids.size());
        if (m_after >= m_last)
            return true;
        DbLock::instance().handOver();
        DbOperation::betweenParts();
    }
}

bool ReadInParts::readPart(TableWatch &watch, QVector<qint64> &rowids, QVector<QString> &texts,
                           QVector<qint64> &deleted)
{
    rowids.resize(0);
    texts.resize(0);
    DbOperation op;
    TableWatch::Changes changes = watch.take();
    if (!m_begun || (changes.readAgain && m_reads < MostReads)) {
        ++m_reads;
        m_begun = true;
        m_rowids.resize(0);
        m_texts.resize(0);
        m_gone.resize(0);
        changes.deleted.clear();
        m_after = op.number(m_firstSql) - 1;
        m_last = op.number(m_lastSql);
    }
    deleted = changes.deleted;
    QVariantList bound = m_values;
    bound << m_after << m_after + WindowRows;
    if (!op.exec(m_partSql, bound))
        return false;
    QSqlQuery &query = op.query();
    while (query.next()) {
        rowids << query.value(0).toLongLong();
        for (int i = 0; i < m_keys.size(); ++i)
            texts << query.value(i + 1).toString();
    }
    m_after = rowids.size() == PartRows ? rowids.last() : m_after + WindowRows;
    watch.setPosition(m_after);
    return true;
}

void ReadInParts::drop(const QVector<qint64> &deleted)
{
    for (const qint64 rowid : deleted) {
        const auto at = std::lower_bound(m_rowids.cbegin(), m_rowids.cend(), rowid);
        if (at != m_rowids.cend() && *at == rowid)
            m_gone[int(at - m_rowids.cbegin())] = true;
    }
}

void ReadInParts::forEachRow(const std::function<void(const QString *texts)> &row) const
{
    const int columns = m_keys.size();
    for (int i = 0; i < m_rowids.size(); ++i) {
        if (!m_gone.at(i))
            row(m_texts.constData() + i * columns);
    }
}

QMultiMap<QString, QString> ReadInParts::map() const
{
    QMultiMap<QString, QString> map;
    forEachRow([&](const QString *texts) {
        for (int i = 0; i < m_keys.size(); ++i)
            map.insert(m_keys.at(i), texts[i]);
    });
    return map;
}
