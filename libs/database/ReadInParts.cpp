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
// Rows a part reads at most while the window waits for the database; work in the background
// that waits has it after the part.
constexpr int WaitedRows = 64;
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
    // Each row of the statement must be a row of the table as it is read: no order, limit,
    // grouping, aggregate, compound or subquery, which the parts would each apply on their own.
    // Literals are left out of the search; a quoted name that looks like one reads in one.
    static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
    static const QRegularExpression wholeList(
        QStringLiteral("\\b(?:order|group|limit|offset|having|distinct|union|intersect|except|window|over|select|"
                       "(?:count|sum|avg|total|group_concat|min|max)\\s*\\()"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shape.match(select);
    QString clauses = match.captured(1) + QLatin1Char(' ') + match.captured(4);
    m_parted = match.hasMatch() && !keys.isEmpty() && !clauses.remove(literal).contains(wholeList);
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
                + QStringLiteral("rowid >= ? and rowid <= ? order by rowid limit %1").arg(PartRows);
    // A part's stretch ends at its WindowRows-th row, however far apart the rowids lie (the
    // previous merge left a heavy user's rows spread over a billion rowids).
    m_endSql = QLatin1String("select rowid from ") + table
               + QStringLiteral(" not indexed where rowid >= ? order by rowid limit 1 offset %1").arg(WindowRows - 1);
    // Each alone: the two in one statement walk the table.
    m_firstSql = QLatin1String("select min(rowid) from ") + table;
    m_lastSql = QLatin1String("select max(rowid) from ") + table;
    // A view or a table without rowids is not read in parts.
    m_kindSql = QLatin1String("select 1 from ") + match.captured(2)
                + QLatin1String(".sqlite_master where type = 'table' and name = ? collate nocase"
                                " and sql not like '%without%rowid%'");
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
        // In the background, a sync storing its list has the database until it has stored it.
        DbLock::instance().waitForWritesInParts();
        if (QThread::currentThread()->isInterruptionRequested())
            return false;
        bool done = false;
        if (!readPart(watch, rowids, texts, deleted, done))
            return false;
        // The texts go into the list once the part has let the database go.
        drop(deleted);
        m_rowids += rowids;
        m_texts += texts;
        m_gone.resize(m_rowids.size());
        if (done)
            return true;
        DbLock::instance().handOver();
        DbOperation::betweenParts();
    }
}

bool ReadInParts::readPart(TableWatch &watch, QVector<qint64> &rowids, QVector<QString> &texts,
                           QVector<qint64> &deleted, bool &done)
{
    rowids.resize(0);
    texts.resize(0);
    DbOperation op;
    TableWatch::Changes changes = watch.take();
    if (!m_begun || (changes.readAgain && m_reads < MostReads)) {
        if (!m_begun && !op.hasRow(m_kindSql, {QString::fromUtf8(m_table)}))
            return false;
        ++m_reads;
        m_begun = true;
        m_rowids.resize(0);
        m_texts.resize(0);
        m_gone.resize(0);
        changes.deleted.clear();
        if (!op.exec(m_lastSql) || !op.query().next())
            return false;
        if (op.query().isNull(0)) {
            done = true;
            return true;
        }
        m_last = op.query().value(0).toLongLong();
        m_next = op.number(m_firstSql);
    }
    deleted = changes.deleted;
    qint64 end = m_last;
    if (!op.exec(m_endSql, {m_next}))
        return false;
    if (op.query().next())
        end = qMin(end, op.query().value(0).toLongLong());
    QVariantList bound = m_values;
    bound << m_next << end;
    if (!op.exec(m_partSql, bound))
        return false;
    QSqlQuery &query = op.query();
    bool cut = false;
    while (!cut && query.next()) {
        rowids << query.value(0).toLongLong();
        for (int i = 0; i < m_keys.size(); ++i)
            texts << query.value(i + 1).toString();
        // The window waiting for the database has it after a few rows.
        cut = rowids.size() % WaitedRows == 0 && DbLock::instance().windowWaiting();
    }
    if (cut || rowids.size() == PartRows)
        end = rowids.last();
    watch.setPosition(end);
    // end < m_last, so the next rowid is within range.
    done = end >= m_last;
    if (!done)
        m_next = end + 1;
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

void ReadInParts::forEachRow(const std::function<void(qint64 rowid, const QString *texts)> &row) const
{
    const int columns = m_keys.size();
    for (int i = 0; i < m_rowids.size(); ++i) {
        if (!m_gone.at(i))
            row(m_rowids.at(i), m_texts.constData() + i * columns);
    }
}

QMultiMap<QString, QString> ReadInParts::map() const
{
    // A heavy user's map takes seconds to build: a read whose thread is asked to stop (its tab
    // closed) ends within a few thousand rows, as it does between its parts.
    constexpr int RowsAsked = 4096;
    QMultiMap<QString, QString> map;
    const int columns = m_keys.size();
    for (int i = 0; i < m_rowids.size(); ++i) {
        if (i % RowsAsked == 0 && QThread::currentThread()->isInterruptionRequested())
            return {};
        if (m_gone.at(i))
            continue;
        const QString *texts = m_texts.constData() + i * columns;
        for (int column = 0; column < columns; ++column)
            map.insert(m_keys.at(column), texts[column]);
    }
    return map;
}
