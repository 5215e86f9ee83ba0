/*
 * Keeps self-selected tasks in two tables. user.SHKJ_ZXSH_TASK_SERVER is replaced whole for a user
 * from a map of rows. user.SHKJ_ZXSH_TASK gets one row per addShkjZxshTask call and is read with
 * an optional status filter.
 */
#include "KOVDataBase.h"

#include "DbOperation_p.h"
#include "RowMapReader.h"

// Self-selected tasks in their earlier layouts: user.SHKJ_ZXSH_TASK_SERVER, and the column
// names TASK_ID, USER_CODE, NEED_NUM and DEAL_STATUS of an earlier user.SHKJ_ZXSH_TASK.

int KOVDataBase::updateZxshTaskInfos(const QMultiMap<QString, QString> &rows,
                                     const QString &userCode)
{
    // Gives the map's row count and each row's value by key.
    const RowMapReader list(rows);
    const bool stored = DbOperation::writeWhole(QStringLiteral("user.SHKJ_ZXSH_TASK_SERVER"), [&](DbOperation &op) {
        // The user's rows go before the inserts in the same write. An empty map leaves the user
        // with none. A failed insert fails the whole call with -1.
        if (!op.exec(QStringLiteral("delete from user.SHKJ_ZXSH_TASK_SERVER WHERE USER_CODE = ?"), {userCode}))
            return false;
        for (int row = 0; row < list.rowCount(); ++row) {
            QVariantList values;
            // The ten keys follow the insert's column order, with USER_CODE appended last. rpnum
            // is stored in real_num and read back as realnum, and seg is not written by this
            // merge.
            for (const char *key : {"ssid", "dealstatus", "province", "city", "updatedays", "isp", "neednum", "rpnum",
                                    "inserttime", "finishtime"}) {
                values.append(list.value(QLatin1String(key), row));
            }
            values.append(userCode);
            if (!op.exec(QStringLiteral("insert into user.SHKJ_ZXSH_TASK_SERVER( ssid,deal_status,province,"
                                        "city,updatedays,isp , need_num,real_num ,inserttime,finishtime,"
                                        "USER_CODE) VALUES(?,?,?,?,?,?,?,?,?,?,?)"),
                         values))
                return false;
        }
        return true;
    });
    return stored ? 0 : -1;
}

QMultiMap<QString, QString> KOVDataBase::getShkjZxshTasksByUser(const QString &userCode)
{
    DbOperation op;
    // Twelve columns paired by position with twelve keys.
    return op.rows(
        QStringLiteral("select SSID,PROVINCE,CITY,INSERTTIME,FINISHTIME,UPDATEDAYS,ISP , "
                       "SEG,NEED_NUM ,REAL_NUM,USER_CODE,DEAL_STATUS from "
                       "user.SHKJ_ZXSH_TASK_SERVER where user_code=?"),
        {QStringLiteral("ssid"), QStringLiteral("province"), QStringLiteral("city"),
         QStringLiteral("inserttime"), QStringLiteral("finishtime"), QStringLiteral("updatedays"),
         QStringLiteral("isp"), QStringLiteral("seg"), QStringLiteral("neednum"),
         QStringLiteral("realnum"), QStringLiteral("usercode"), QStringLiteral("dealstatus")},
        {userCode});
}

int KOVDataBase::addShkjZxshTask(const QString &ssid, const QString &userCode,
                                 const QString &province, const QString &city,
                                 const QString &insertTime, const QString &updateDays,
                                 const QString &isp, const QString &seg, int needNum)
{
    // TASK_ID, DEAL_STATUS and ISDEL are not set here; needNum is bound as an int.
    const bool stored = DbOperation::writeWhole(QStringLiteral("user.SHKJ_ZXSH_TASK"), [&](DbOperation &op) {
        return op.exec(QStringLiteral("insert into user.SHKJ_ZXSH_TASK(ssid,USER_CODE,province, city,"
                                      "inserttime,updatedays,isp,seg,need_num) values(?,?,?,?,?,?,?,?,?)"),
                       {ssid, userCode, province, city, insertTime, updateDays, isp, seg, needNum});
    });
    return stored ? 0 : -1;
}

QMultiMap<QString, QString> KOVDataBase::getShkjZxshTasks(const QString &userCode,
                                                          const QString &dealStatus)
{
    QString sql =
        QStringLiteral("select TASK_ID,SSID,PROVINCE,CITY,INSERTTIME,UPDATEDAYS,ISP , "
                       "SEG,NEED_NUM ,USER_CODE,DEAL_STATUS,ISDEL from user.SHKJ_ZXSH_TASK "
                       "where user_code=?");
    QVariantList values{userCode};
    // An empty dealStatus lists every task of the user.
    if (!dealStatus.isEmpty()) {
        sql += QLatin1String(" and deal_status = ?");
        values.append(dealStatus);
    }
    DbOperation op;
    return op.rows(sql,
                   {QStringLiteral("taskid"), QStringLiteral("ssid"), QStringLiteral("province"),
                    QStringLiteral("city"), QStringLiteral("inserttime"),
                    QStringLiteral("updatedays"), QStringLiteral("isp"), QStringLiteral("seg"),
                    QStringLiteral("neednum"), QStringLiteral("usercode"),
                    QStringLiteral("dealstatus"), QStringLiteral("isdel")},
                   values);
}
