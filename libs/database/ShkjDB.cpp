#include "ShkjDB.h"

#include "DbOperation_p.h"
#include "RowMapReader.h"

namespace {

const QStringList &recordKeys()
{
    static const QStringList keys = {
        QStringLiteral("uqrycode"),      QStringLiteral("detail"),
        QStringLiteral("hmzs"),          QStringLiteral("ltf_tj"),
        QStringLiteral("ltf_list"),      QStringLiteral("forecast_tj"),
        QStringLiteral("forecast_list"), QStringLiteral("inserttime"),
        QStringLiteral("finishtime"),    QStringLiteral("dealstatus"),
        QStringLiteral("ltfid"),         QStringLiteral("memo"),
    };
    return keys;
}

const char kSelectRecords[] =
    "select QUERY_CODE,DETAIL,HMZS,LTF_TJ,LTF_LIST,FORCAST_TJ , FORCAST_LIST,INSERT_TIME ,"
    "FINISH_TIME,DEAL_STATUS,LTF_ID,memo from user.SHXZ_SHKJ where user_code=? ";
const char kVisible[] = " and (isdel='N' or isdel is null or isdel='')";

} // namespace

ShkjDB::ShkjDB() = default;

int ShkjDB::updateShkjCheckInfos(const QMultiMap<QString, QString> &rows, const QString &userCode)
{
    const RowMapReader list(rows);
    DbOperation op(DbOperation::Write);
    op.exec(
        QStringLiteral("delete from  user.shxz_shkj  where deal_status='0' or deal_status='1'"));
    for (int row = 0; row < list.rowCount(); ++row) {
        QVariantList values;
        for (const QString &key : recordKeys())
            values.append(list.value(key, row));
        const QString ltfId = list.value(QStringLiteral("ltfid"), row);
        values.append(userCode);

        // Server ids of other modules may coincide: only this user's quick-check row goes.
        op.exec(QStringLiteral("delete from  user.FILE_UPLOAD  where SERVER_FID = ? and "
                               "MODULE_ID = 'shkj' and USER_CODE = ?"),
                {ltfId, userCode});
        if (op.hasRow(
                QStringLiteral("select CACHE_LOCAL_PATH  from  user.shxz_shkj where LTF_ID = ?"),
                {ltfId})) {
            values.append(ltfId);
            op.exec(
                QStringLiteral(
                    "update user.shxz_shkj set QUERY_CODE=?,DETAIL=?,HMZS=?,LTF_TJ=?,LTF_LIST=?,"
                    "FORCAST_TJ=?,FORCAST_LIST=?,INSERT_TIME=?,FINISH_TIME=?,DEAL_STATUS=?,"
                    "LTF_ID=?,memo=?,USER_CODE=? where ltf_id=?"),
                values);
        } else {
            op.exec(QStringLiteral(
                        "insert into user.shxz_shkj( QUERY_CODE,DETAIL,HMZS,LTF_TJ,LTF_LIST,"
                        "FORCAST_TJ , FORCAST_LIST,INSERT_TIME ,FINISH_TIME,DEAL_STATUS,LTF_ID,"
                        "memo,USER_CODE) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                    values);
        }
    }
    return 0;
}

QMultiMap<QString, QString> ShkjDB::getShkjCheckInfos(const QString &userCode)
{
    return getShkjCheckInfos(userCode, QString());
}

QMultiMap<QString, QString> ShkjDB::getShkjCheckInfos(const QString &userCode,
                                                      const QString &dealStatus)
{
    DbOperation op;
    QString sql = QLatin1String(kSelectRecords);
    QVariantList values{userCode};
    if (!dealStatus.isEmpty()) {
        sql += QLatin1String("and deal_status = ?");
        values.append(dealStatus);
    }
    return op.rows(sql + QLatin1String(kVisible), recordKeys(), values);
}

QString ShkjDB::getShkjCachePath(const QString &ltfId)
{
    DbOperation op;
    return op.text(QStringLiteral("select CACHE_LOCAL_PATH from user.SHXZ_SHKJ where LTF_ID=? "),
                   {ltfId});
}

int ShkjDB::updateShkjCachePath(const QString &ltfId, const QString &path)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral(
                "update user.SHXZ_SHKJ set CACHE_LOCAL_PATH = ?,deal_status='3'  where LTF_ID=? "),
            {path, ltfId});
    return 0;
}

int ShkjDB::delShkjByID(const QString &ltfId)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("update user.SHXZ_SHKJ set isdel='Y' where LTF_ID=? "), {ltfId});
    return 0;
}
