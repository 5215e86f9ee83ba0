/*
 * Turns a ShkjRecords::Table description into database work. merge builds a TaskListMerge::Table
 * that pairs columns with row-map keys and lets it store the list. records reads visible rows in
 * parts through DbOperation::rowsInParts. The cache-path and removal calls run their statements
 * inside DbOperation::writeWhole on the table.
 */
#include "ShkjRecords_p.h"

#include "DbOperation_p.h"
#include "TaskListMerge_p.h"

QStringList ShkjRecords::keys() const
{
    // These keys must follow the select's columns in order, because the part reader names column i
    // after key i. The memo key is added only when the select has the column.
    QStringList keys = {
        QStringLiteral("uqrycode"),      QStringLiteral("detail"),
        QStringLiteral("hmzs"),          QStringLiteral("ltf_tj"),
        QStringLiteral("ltf_list"),      QStringLiteral("forecast_tj"),
        QStringLiteral("forecast_list"), QStringLiteral("inserttime"),
        QStringLiteral("finishtime"),    QStringLiteral("dealstatus"),
        QStringLiteral("ltfid"),
    };
    if (m_table.memo)
        keys.append(QStringLiteral("memo"));
    return keys;
}

int ShkjRecords::merge(const QMultiMap<QString, QString> &rows, const QString &userCode) const
{
    const QString running = QStringLiteral("deal_status = '0' or deal_status = '1'");
    TaskListMerge::Table table;
    table.name = QLatin1String(m_table.name);
    table.key = QStringLiteral("LTF_ID");
    table.listKey = QStringLiteral("ltfid");
    const char *const columns[][2] = {
        {"QUERY_CODE", "uqrycode"},       {"DETAIL", "detail"},           {"HMZS", "hmzs"},
        {"LTF_TJ", "ltf_tj"},             {"LTF_LIST", "ltf_list"},       {"FORCAST_TJ", "forecast_tj"},
        {"FORCAST_LIST", "forecast_list"}, {"INSERT_TIME", "inserttime"}, {"FINISH_TIME", "finishtime"},
        {"DEAL_STATUS", "dealstatus"},    {"MEMO", "memo"}};
    for (const auto &column : columns) {
        // The memo column joins the merge only for tables that have it, so merge and keys() agree.
        if (m_table.memo || qstrcmp(column[1], "memo") != 0)
            table.columns << TaskListMerge::Column{QLatin1String(column[0]), QLatin1String(column[1]), false};
    }
    table.owners = {{QStringLiteral("USER_CODE"), userCode, false}};
    // The user's records and every running one, which goes unless listed.
    table.stored = QStringLiteral("user_code = ? or ") + running;
    table.storedValues = {userCode};
    table.unlistedGo = running;
    // In update mode only running records lose their deletion mark and cache path. Otherwise, rows
    // that are running or have no cache path are rewritten and lose the cache path.
    if (m_table.stored == Stored::Update) {
        // A running record comes back as inserted anew: visible, without a cache path.
        table.cleared = QStringList{QStringLiteral("ISDEL"), QStringLiteral("CACHE_LOCAL_PATH")};
        table.clearedWhen = running;
    } else {
        table.rewritten = running + QLatin1String(" or CACHE_LOCAL_PATH is null or CACHE_LOCAL_PATH = ''");
        table.cleared = QStringList{QStringLiteral("CACHE_LOCAL_PATH")};
    }
    table.dropsUploads = true;
    table.uploadsOf = QLatin1String(m_table.uploadsOf);
    if (m_table.uploadOfUser)
        table.uploadValues = {userCode};
    // TaskListMerge's boolean result is turned into the 0 / -1 convention of the callers.
    return TaskListMerge(table).merge(rows) ? 0 : -1;
}

QMultiMap<QString, QString> ShkjRecords::records(const QString &userCode,
                                                 const QString &dealStatus) const
{
    QString sql = QLatin1String(m_table.select);
    QVariantList values{userCode};
    if (!dealStatus.isEmpty()) {
        // The select ends in "user_code=? " and the visible clause begins with " and", so with
        // dealStatus "3" the statement reads "...user_code=? and deal_status = ? and (isdel=...)",
        // bound to {userCode, "3"}.
        sql += QLatin1String("and deal_status = ?");
        values.append(dealStatus);
    }
    // A heavy user's list is read a part at a time, so that the window's own reads go between.
    return DbOperation::rowsInParts(sql + QLatin1String(m_table.visible), keys(), values);
}

QString ShkjRecords::cachePath(const QString &ltfId) const
{
    DbOperation op;
    return op.text(QLatin1String(m_table.cachePath), {ltfId});
}

int ShkjRecords::setCachePath(const QString &ltfId, const QString &path) const
{
    const bool changed = DbOperation::writeWhole(QLatin1String(m_table.name), [&](DbOperation &op) {
        // It counts as done only when a row was updated, so an unknown ltf id gives -1.
        return op.exec(QLatin1String(m_table.setCachePath), {path, ltfId}) && op.query().numRowsAffected() > 0;
    });
    return changed ? 0 : -1;
}

int ShkjRecords::remove(const QString &ltfId) const
{
    const bool removed = DbOperation::writeWhole(QLatin1String(m_table.name), [&](DbOperation &op) {
        // Unlike setCachePath, this succeeds even when no row has that ltf id.
        return op.exec(QLatin1String(m_table.remove), {ltfId});
    });
    return removed ? 0 : -1;
}
