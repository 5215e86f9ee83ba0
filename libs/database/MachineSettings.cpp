/*
 * Carries a machine's own settings from the live system database into a restored one. These are
 * the CONFIG rows named with a _name, _host or _url ending, and four whole tables. The live file
 * is attached as "here" to the restored connection and compared. Only when something differs is it
 * copied inside one transaction. The result is true when nothing differed or the copy committed,
 * and false on any failure.
 */
#include "MachineSettings.h"

#include "DbOperation_p.h"
#include "FileConnection_p.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

// The escapes make the underscore literal and lower() ignores case: "Srv_Host" matches, while
// "srvhost" does not.
const char kMachineRows[] = "(lower(name) like '%\\_name' escape '\\'"
                            " or lower(name) like '%\\_host' escape '\\'"
                            " or lower(name) like '%\\_url' escape '\\')";
// Tables copied whole from the live file.
const char *const kMachineTables[] = {"client_config", "srv_param", "ad", "page_ad"};

// Rows of one side that the other lacks, either way.
bool differ(QSqlQuery &query, const QString &mainRows, const QString &liveRows)
{
    // The two set differences added together. For example, main (a,1) against here (a,2) gives
    // 1+1=2. A statement that fails also counts as a difference.
    const QString count = QStringLiteral("select (select count(*) from (%1 except %2))"
                                         " + (select count(*) from (%2 except %1))");
    return !query.exec(count.arg(mainRows, liveRows)) || !query.next()
           || query.value(0).toLongLong() != 0;
}

QString createStatement(QSqlQuery &query, const QString &schema, const QString &table)
{
    // The schema is pasted into the text and the table bound. An absent table or a failed query
    // gives an empty string.
    query.prepare(QStringLiteral("select sql from %1.sqlite_master where type='table' and "
                                 "lower(name)=lower(?)")
                      .arg(schema));
    query.addBindValue(table);
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}

} // namespace

bool MachineSettings::carryInto(const QString &restoredPath, const QString &liveSysPath,
                                const QString &password)
{
    // Without a live file there is nothing to carry, so the call is false before the backup is
    // opened.
    const QFileInfo live(liveSysPath);
    if (!live.isFile())
        return false;
    FileConnection restored(restoredPath, password);
    if (!restored.isOpen())
        return false;
    QSqlQuery query(restored.database());
    // Besides attaching, a read of the attached schema must succeed, else false.
    if (!query.exec(QStringLiteral("ATTACH DATABASE %1 AS here")
                        .arg(DbOperation::quoted(live.absoluteFilePath())))
        || !query.exec(QStringLiteral("select count(*) from here.sqlite_master"))) {
        return false;
    }

    const QString rows = QStringLiteral("select name,value from %1.CONFIG where ")
                         + QLatin1String(kMachineRows);
    // CONFIG is compared first; each table below can only set changed further.
    bool changed = differ(query, rows.arg(QStringLiteral("main")), rows.arg(QStringLiteral("here")));
    QStringList tables;
    for (const char *name : kMachineTables) {
        const QString table = QLatin1String(name);
        const bool inMain = !createStatement(query, QStringLiteral("main"), table).isEmpty();
        const bool inHere = !createStatement(query, QStringLiteral("here"), table).isEmpty();
        // A table absent on both sides is left out of the copy.
        if (!inMain && !inHere)
            continue;
        tables.append(table);
        // A table present on one side only counts as a change.
        if (inMain != inHere
            || differ(query, QStringLiteral("select * from main.%1").arg(table),
                      QStringLiteral("select * from here.%1").arg(table)))
            changed = true;
    }
    // Identical settings leave the restored file unwritten.
    if (!changed)
        return true;

    QSqlDatabase &db = restored.database();
    if (!db.transaction())
        return false;
    // Only the machine rows of CONFIG are replaced; its other rows stay the backup's.
    bool ok = query.exec(QStringLiteral("delete from main.CONFIG where ")
                         + QLatin1String(kMachineRows))
              && query.exec(QStringLiteral("insert into main.CONFIG(name,value) select name,value "
                                           "from here.CONFIG where ")
                            + QLatin1String(kMachineRows));
    for (const QString &table : qAsConst(tables)) {
        if (!ok)
            break;
        const QString liveCreate = createStatement(query, QStringLiteral("here"), table);
        const bool inMain = !createStatement(query, QStringLiteral("main"), table).isEmpty();
        // The table stays in the backup but loses its rows.
        if (liveCreate.isEmpty()) {
            // The machine has no such table: nothing of the backup's may stand in for it.
            ok = query.exec(QStringLiteral("delete from main.%1").arg(table));
            continue;
        }
        if (!inMain)
            ok = query.exec(liveCreate);
        // insert ... select * pairs columns by position, so both sides must have the same columns
        // in order.
        ok = ok && query.exec(QStringLiteral("delete from main.%1").arg(table))
             && query.exec(QStringLiteral("insert into main.%1 select * from here.%1").arg(table));
    }
    // Releases the query's statement before the commit.
    query.finish();
    if (ok)
        return db.commit();
    // Any failed step undoes every change of this call.
    db.rollback();
    return false;
}
