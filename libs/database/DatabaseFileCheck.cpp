#include "DatabaseFileCheck.h"

#include "DbOperation_p.h"
#include "FileConnection_p.h"

#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

struct RequiredTable
{
    const char *file;
    const char *name;
    const char *columns; // separated by blanks
    // Found by its exact name, as createConnection looks for it; SQLite's statements find the
    // others whatever their case.
    bool exactName;
};

// The tables the delivered files bring, with the columns that the statements name. SEG_rec may
// lie in any of the three files; the delivered ones keep it in the user's.
const RequiredTable kTables[] = {
    {"sys.db", "CONFIG", "name value", true},
    {"sys.db", "ad", "adurl adtext", false},
    {"sys.db", "page_ad", "ad_id ad_url", false},
    {"sys.db", "corp_prefix", "corp prefix", false},
    {"sys.db", "srv_param", "srv_id srv_param_name srv_param_value", false},
    {"sys.db", "client_config", "id name notice_url host port", false},
    {"sys.db", "NUMBER_RULES", "RULE_ID name regex", false},
    {"sys.db", "NUMBER_RULES_SYSTEM", "sln_id name", false},
    {"sys.db", "NUMBER_RULES_SYSTEM_MAP", "sln_id rule_id", false},
    {"mseg.db", "MSEG", "seg province city areacode", true},
    {"mseg.db", "CITY", "province city areacode total", false},
    {"mseg.db", "CONFIG", "name value", false},
    {"user.db", "NUMBER_RULES_USER", "SLN_ID name", true},
    {"user.db", "NUMBER_RULES_USER_MAP", "sln_id rule_id", false},
    {"user.db", "NUMBER_BUILD_HISTORY", "BUILD_ID BUILD_DATE REGION TOTAL SEGMENTS RULE_IDS", false},
    {"user.db", "SHKJ_ZXSH_TASK_SERVER",
     "SSID DEAL_STATUS PROVINCE CITY UPDATEDAYS ISP NEED_NUM REAL_NUM INSERTTIME FINISHTIME "
     "USER_CODE SEG",
     false},
    {"user.db", "SEG_rec",
     "seg province city zipcode s1 s2 s3 s4 sample_index rec_index check_day", false},
};

// A cut or damaged file may still show its schema page: every page must read back.
bool readsBack(QSqlQuery &query)
{
    return query.exec(QStringLiteral("PRAGMA quick_check(1)")) && query.next()
           && query.value(0).toString() == QLatin1String("ok");
}

bool holdsTable(QSqlQuery &query, const RequiredTable &table)
{
    // A wrong password or a file that is no database already fails here.
    query.prepare(table.exactName
                      ? QStringLiteral("select name from main.sqlite_master where type='table' and name=?")
                      : QStringLiteral("select name from main.sqlite_master where type='table' "
                                       "and name=? collate nocase"));
    query.addBindValue(QLatin1String(table.name));
    if (!query.exec() || !query.next())
        return false;
    query.finish();
    if (!query.exec(QStringLiteral("PRAGMA main.table_info(%1)").arg(QLatin1String(table.name))))
        return false;
    // Column names are matched whatever their case, as SQLite matches them.
    QSet<QString> columns;
    while (query.next())
        columns.insert(query.value(1).toString().toLower());
    query.finish();
    const QStringList required = QString::fromLatin1(table.columns).toLower().split(QLatin1Char(' '));
    for (const QString &column : required) {
        if (!columns.contains(column))
            return false;
    }
    return true;
}

} // namespace

bool DatabaseFileCheck::isDatabase(const QString &path, const QString &name,
                                   const QString &password)
{
    FileConnection file(path, password);
    if (!file.isOpen())
        return false;

    QSqlQuery query(file.database());
    bool known = false;
    for (const RequiredTable &table : kTables) {
        if (name != QLatin1String(table.file))
            continue;
        known = true;
        if (!holdsTable(query, table))
            return false;
    }
    return known && readsBack(query);
}

bool DatabaseFileCheck::isWhole(const QString &path, const QString &password)
{
    FileConnection file(path, password);
    if (!file.isOpen())
        return false;
    QSqlQuery query(file.database());
    return readsBack(query);
}

bool DatabaseFileCheck::settle(const QString &path, const QString &password)
{
    FileConnection file(path, password);
    if (!file.isOpen())
        return false;
    // The first read takes SQLite's shared lock, which plays a hot journal back first.
    QSqlQuery query(file.database());
    return query.exec(QStringLiteral("select count(*) from main.sqlite_master")) && query.next();
}

QString DatabaseFileCheck::connectionPassword()
{
    return DbOperation::connection().password();
}
