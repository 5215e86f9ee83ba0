#include "TableReplacement_p.h"

#include "DbOperation_p.h"
#include "StretchedDelete_p.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>

TableReplacement::TableReplacement(const QString &schema, const QString &table) : m_schema(schema), m_table(table)
{
}

namespace {

// The copies of a table are "<table>_staged_<process>", the tables set aside
// "<table>_aside_<process>": a replacement in another program on the same files (the segment
// setup beside the client) has tables of its own.
QString copyPrefix(const QString &table)
{
    return table + QStringLiteral("_staged_");
}

QString asidePrefix(const QString &table)
{
    return table + QStringLiteral("_aside_");
}

// The process a table of one of the prefixes is named for; 0 when it names none.
qint64 processOf(const QString &name, const QStringList &prefixes)
{
    for (const QString &prefix : prefixes) {
        if (!name.startsWith(prefix))
            continue;
        bool number = false;
        const qint64 pid = name.mid(prefix.size()).toLongLong(&number);
        return number && pid > 0 && pid == qint64(pid_t(pid)) ? pid : 0;
    }
    return 0;
}

// Where the columns of a table's definition begin: its first "(" that is neither inside a
// comment nor inside a quoted name; -1 when there is none.
int columnsStart(const QString &sql)
{
    for (int at = 0; at < sql.size(); ++at) {
        const QChar c = sql.at(at);
        if (c == QLatin1Char('(')) {
            return at;
        } else if (c == QLatin1Char('-') && sql.midRef(at, 2) == QLatin1String("--")) {
            at = sql.indexOf(QLatin1Char('\n'), at);
        } else if (c == QLatin1Char('/') && sql.midRef(at, 2) == QLatin1String("/*")) {
            at = sql.indexOf(QLatin1String("*/"), at + 2);
            at = at < 0 ? -1 : at + 1;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            // A doubled quote inside a name reads as two names here, which ends the same.
            at = sql.indexOf(c == QLatin1Char('[') ? QLatin1Char(']') : c, at + 1);
        }
        if (at < 0)
            return -1;
    }
    return -1;
}

} // namespace

QString TableReplacement::stagedName() const
{
    return m_schema + QLatin1Char('.') + copyPrefix(m_table) + QString::number(QCoreApplication::applicationPid());
}

QString TableReplacement::asideName() const
{
    return asidePrefix(m_table) + QString::number(QCoreApplication::applicationPid());
}

QStringList TableReplacement::leftovers() const
{
    const QStringList prefixes{copyPrefix(m_table), asidePrefix(m_table)};
    QStringList tables;
    {
        DbOperation op;
        tables = op.column(
            QStringLiteral("select name from %1.sqlite_master where type='table' and (substr(name,1,?)=? or substr(name,1,?)=?)")
                .arg(m_schema),
            {prefixes.at(0).size(), prefixes.at(0), prefixes.at(1).size(), prefixes.at(1)});
    }
    QStringList left;
    for (const QString &table : qAsConst(tables)) {
        const qint64 pid = processOf(table, prefixes);
        if (pid > 0
            && (pid == QCoreApplication::applicationPid() || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)))
            left << m_schema + QStringLiteral(".\"%1\"").arg(table);
    }
    return left;
}

bool TableReplacement::remove(const QString &table)
{
    // A table not emptied (its thread asked to stop) stays for the next replacement: dropped
    // full it would hold the database.
    if (!StretchedDelete::run(table))
        return false;
    return DbOperation::writeWhole(table,
                                   [&](DbOperation &op) { return op.exec(QStringLiteral("drop table if exists ") + table); });
}

bool TableReplacement::begin()
{
    // A copy of this process's left full would be dropped whole below.
    for (const QString &table : leftovers()) {
        if (!remove(table))
            return false;
    }
    return DbOperation::writeWhole(m_schema + QLatin1Char('.') + m_table, [&](DbOperation &op) {
            const QString sql = op.text(QStringLiteral("select sql from %1.sqlite_master where type='table' and name=? "
                                                       "collate nocase")
                                            .arg(m_schema),
                                        {m_table});
            // "CREATE TABLE <name> (<columns and keys>)": the same after the copy's name.
            const int columns = columnsStart(sql);
            return columns > 0 && op.exec(QStringLiteral("drop table if exists ") + stagedName())
                   && op.exec(QStringLiteral("CREATE TABLE ") + stagedName() + QLatin1Char(' ') + sql.mid(columns));
        });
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
    bool insertedBefore = true;
    const bool stored = DbOperation::writeInParts(
        stagedName(), rowCount,
        [&](DbOperation &op, int first, int count) { inserted = inserted && op.execBatch(insert, rows(first, count)); }, {},
        [&](bool again) {
            if (again)
                inserted = insertedBefore;
            else
                insertedBefore = inserted;
        });
    return stored && inserted;
}

bool TableReplacement::putInPlace(DbOperation &op)
{
    // The table's own spelling of its name, which the copy takes.
    const QString name = op.text(
        QStringLiteral("select name from %1.sqlite_master where type='table' and name=? collate nocase").arg(m_schema),
        {m_table});
    return !name.isEmpty() && op.exec(QStringLiteral("alter table %1.%2 rename to %3").arg(m_schema, name, asideName()))
           && op.exec(QStringLiteral("alter table %1 rename to %2").arg(stagedName(), name));
}

void TableReplacement::clearAside()
{
    remove(m_schema + QLatin1Char('.') + asideName());
}

void TableReplacement::drop()
{
    remove(stagedName());
}
