/*
 * Reads and writes number rules, the system and user solutions that group rule ids, and a history
 * of builds capped at kMaxBuildHistory rows. Readers open one DbOperation per call through
 * readIdNames, readIds and readTexts, and give empty results when a query fails. Every write runs
 * as one DbOperation::writeWhole callback named after the table it changes. Integer ids are pasted
 * into the text with arg, since they hold only digits and a sign; names and texts are bound.
 */
#include "KOVDataBase.h"

#include "DbOperation_p.h"

#include <QRegularExpression>

namespace {

// The history keeps the most recent builds only.
constexpr int kMaxBuildHistory = 20;

// Maps column 0, read as int, to column 1; a later row with the same id replaces an earlier one.
QMap<int, QString> readIdNames(const QString &sql)
{
    DbOperation op;
    QMap<int, QString> map;
    if (op.exec(sql)) {
        while (op.query().next())
            map.insert(op.query().value(0).toInt(), op.query().value(1).toString());
    }
    return map;
}

// Ids come in row order; duplicates are kept.
QList<int> readIds(const QString &sql)
{
    DbOperation op;
    QList<int> ids;
    if (op.exec(sql)) {
        while (op.query().next())
            ids.append(op.query().value(0).toInt());
    }
    return ids;
}

QStringList readTexts(const QString &sql, const QVariantList &values = {})
{
    DbOperation op;
    return op.column(sql, values);
}

} // namespace

QMap<int, QString> KOVDataBase::getAllRuleNames()
{
    return readIdNames(QStringLiteral("select RULE_ID,name from SYS.NUMBER_RULES "));
}

QMap<int, QString> KOVDataBase::getSysSolutions()
{
    return readIdNames(QStringLiteral("select sln_id,name from sys.NUMBER_RULES_SYSTEM "));
}

QMap<int, QString> KOVDataBase::getUserSolutions()
{
    return readIdNames(QStringLiteral("select sln_id,name from USER.NUMBER_RULES_USER "));
}

QList<int> KOVDataBase::getRuleIdBySysSlnID(int slnId)
{
    return readIds(
        QStringLiteral("select rule_id from sys.NUMBER_RULES_SYSTEM_MAP where sln_id=%1")
            .arg(slnId));
}

QList<int> KOVDataBase::getRuleIdByUserSlnID(int slnId)
{
    return readIds(
        QStringLiteral("select rule_id from user.NUMBER_RULES_USER_MAP where sln_id=%1")
            .arg(slnId));
}

QStringList KOVDataBase::getRuleContensByRuleIDs(const QStringList &ruleIds)
{
    // Ids are bound as integers; a text that is not a decimal id names no rule. The trailing
    // 0 (no rule has it) keeps the list from being empty.
    static const QRegularExpression decimal(QStringLiteral("\\A[0-9]{1,18}\\z"));
    QString marks;
    QVariantList values;
    for (const QString &id : ruleIds) {
        const QString trimmed = id.trimmed();
        if (!decimal.match(trimmed).hasMatch())
            continue;
        marks += QStringLiteral("?,");
        values.append(trimmed.toLongLong());
    }
    return readTexts(QStringLiteral("select regex from sys.NUMBER_RULES where RULE_ID in (")
                         + marks + QStringLiteral("0)"),
                     values);
}

QStringList KOVDataBase::getRulesBySysSlnID(int slnId)
{
    // Left join: a map row whose rule is absent from SYS.NUMBER_RULES still yields a row, with no
    // regex.
    return readTexts(QStringLiteral("select b.regex from SYS.NUMBER_RULES_SYSTEM_MAP a left join "
                                    "SYS.NUMBER_RULES b on a.RULE_id = b.RULE_id "
                                    "where a.sln_id = %1")
                         .arg(slnId));
}

QStringList KOVDataBase::getRulesByUserSlnID(int slnId)
{
    return readTexts(QStringLiteral("select b.regex from USER.NUMBER_RULES_USER_MAP a left join "
                                    "SYS.NUMBER_RULES b on a.RULE_id = b.RULE_id "
                                    "where a.sln_id = %1")
                         .arg(slnId));
}

// Each rule id is bound as the caller's text, next to the same solution id. Example: {"3","8"}
// adds two map rows with one sln_id. An empty list still saves the solution, without rules.
bool KOVDataBase::addUserSolution(const QString &name, const QStringList &ruleIds)
{
    // A set without all its rules is not the set the user saved.
    return DbOperation::writeWhole(QStringLiteral("user.NUMBER_RULES_USER"), [&](DbOperation &op) {
        // The new set's id is read only after its insert succeeded: otherwise
        // last_insert_rowid() names a row of some earlier insert and the rules would join it.
        if (!op.exec(QStringLiteral("insert into user.NUMBER_RULES_USER(name) values(?)"), {name}))
            return false;
        const QString slnId = op.text(QStringLiteral("select last_insert_rowid()"));
        if (slnId.isEmpty())
            return false;
        if (ruleIds.isEmpty())
            return true;
        QVariantList slnIds;
        QVariantList rules;
        for (const QString &ruleId : ruleIds) {
            slnIds.append(slnId);
            rules.append(ruleId);
        }
        return op.execBatch(QStringLiteral("insert into user.NUMBER_RULES_USER_MAP(sln_id,rule_id) values(?,?)"),
                            {slnIds, rules});
    });
}

bool KOVDataBase::delUserSolution(int slnId)
{
    return DbOperation::writeWhole(QStringLiteral("user.NUMBER_RULES_USER"), [&](DbOperation &op) {
        // Map rows go first, then the solution row, in one write; if either delete fails the call
        // returns false.
        return op.exec(QStringLiteral("delete from user.NUMBER_RULES_USER_MAP WHERE SLN_ID=%1").arg(slnId))
               && op.exec(QStringLiteral("delete from user.NUMBER_RULES_USER WHERE SLN_ID=%1").arg(slnId));
    });
}

// Before inserting into a full history, the row with the lowest build_id is removed. Example: with
// 20 rows one goes and one comes, so 20 remain. Each call removes at most one row, so a table over
// the cap stays at its size.
bool KOVDataBase::addBuildSolution(const QString &buildDate, const QString &region, int total,
                                   const QString &segments, const QString &ruleIds)
{
    return DbOperation::writeWhole(QStringLiteral("user.NUMBER_BUILD_HISTORY"), [&](DbOperation &op) {
        const qlonglong count = op.number(QStringLiteral("select count(*) as total from user.NUMBER_BUILD_HISTORY"));
        // count > 19 means at least kMaxBuildHistory rows.
        if (count > kMaxBuildHistory - 1
            && !op.exec(QStringLiteral("delete from user.NUMBER_BUILD_HISTORY where build_id in "
                                       "(select min(build_id) from user.NUMBER_BUILD_HISTORY )")))
            return false;
        return op.exec(QStringLiteral("insert into user.NUMBER_BUILD_HISTORY(BUILD_DATE,REGION,TOTAL,"
                                      "SEGMENTS,RULE_IDS) values(?,?,?,?,?)"),
                       {buildDate, region, total, segments, ruleIds});
    });
}

QList<QStringList> KOVDataBase::getAllBuildHistory()
{
    DbOperation op;
    QList<QStringList> history;
    // Each row holds six texts in select order: date, region, total, build id, segments, rule ids,
    // with the highest build_id first.
    if (op.exec(QStringLiteral("select build_date,region,total,build_id,segments,rule_ids "
                               "from user.NUMBER_BUILD_HISTORY order by build_id desc "))) {
        QSqlQuery &query = op.query();
        while (query.next()) {
            QStringList row;
            for (int column = 0; column < 6; ++column)
                row.append(query.value(column).toString());
            history.append(row);
        }
    }
    return history;
}

bool KOVDataBase::delUserBuildSolution(int buildId)
{
    return DbOperation::writeWhole(QStringLiteral("user.NUMBER_BUILD_HISTORY"), [&](DbOperation &op) {
        return op.exec(QStringLiteral("delete from user.NUMBER_BUILD_HISTORY where BUILD_ID=%1").arg(buildId));
    });
}

bool KOVDataBase::delAllUserBuildSolution()
{
    return DbOperation::writeWhole(QStringLiteral("user.NUMBER_BUILD_HISTORY"), [&](DbOperation &op) {
        return op.exec(QStringLiteral("delete from user.NUMBER_BUILD_HISTORY "));
    });
}
