#include "TableReplacement_p.h"

#include "DbOperation_p.h"

TableReplacement::TableReplacement(const QString &schema, const QString &table) : m_schema(schema), m_table(table)
{
}

QString TableReplacement::stagedName() const
{
    return m_schema + QLatin1Char('.') + m_table + QStringLiteral("_staged");
}

bool TableReplacement::begin()
{
    DbOperation op(DbOperation::Write);
    const QString sql = op.text(QStringLiteral("select sql from %1.sqlite_master where type='table' and name=? "
                                               "collate nocase")
                                    .arg(m_schema),
                                {m_table});
    // "CREATE TABLE <name> (<columns and keys>)": the same after the copy's name.
    const int columns = sql.indexOf(QLatin1Char('('));
    const bool ok = columns > 0 && op.exec(QStringLiteral("drop table if exists ") + stagedName())
                    && op.exec(QStringLiteral("CREATE TABLE ") + stagedName() + QLatin1Char(' ') + sql.mid(columns));
    return op.commitIf(ok);
}

bool TableReplacement::append(const QStringList &columns, int rowCount,
                              const std::function<QList<QVariantList>(int, int)> &rows)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO %1(%2) values(%3)")
                               .arg(stagedName(), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    bool inserted = true;
    const bool stored = DbOperation::writeInParts(rowCount, [&](DbOperation &op, int first, int count) {
        inserted = inserted && op.execBatch(insert, rows(first, count));
    });
    return stored && inserted;
}

bool TableReplacement::putInPlace(DbOperation &op)
{
    // The table's own spelling of its name, which the copy takes.
    const QString name = op.text(
        QStringLiteral("select name from %1.sqlite_master where type='table' and name=? collate nocase").arg(m_schema),
        {m_table});
    return !name.isEmpty() && op.exec(QStringLiteral("drop table %1.%2").arg(m_schema, name))
           && op.exec(QStringLiteral("alter table %1 rename to %2").arg(stagedName(), name));
}

void TableReplacement::drop()
{
    DbOperation op(DbOperation::Write);
    op.commitIf(op.exec(QStringLiteral("drop table if exists ") + stagedName()));
}
