#include "KOVDataBase.h"

#include "DbOperation_p.h"
#include "RowMapReader.h"

// The older quick-check table user.SHKJ_CHECK: no memo, no deletion mark.

namespace {

const QStringList &checkKeys()
{
    static const QStringList keys = {
        QStringLiteral("uqrycode"),      QStringLiteral("detail"),
        QStringLiteral("hmzs"),          QStringLiteral("ltf_tj"),
        QStringLiteral("ltf_list"),      QStringLiteral("forecast_tj"),
        QStringLiteral("forecast_list"), QStringLiteral("inserttime"),
        QStringLiteral("finishtime"),    QStringLiteral("dealstatus"),
        QStringLiteral("ltfid"),
    };
    return keys;
}

const char kSelectChecks[] =
    "select QUERY_CODE,DETAIL,HMZS,LTF_TJ,LTF_LIST,FORCAST_TJ , FORCAST_LIST,INSERT_TIME ,"
    "FINISH_TIME,DEAL_STATUS,LTF_ID from user.shkj_check where user_code=? ";

} // namespace

int KOVDataBase::updateShkjCheckInfos(const QMultiMap<QString, QString> &rows,
                                      const QString &userCode)
{
    const RowMapReader list(rows);
    DbOperation op(DbOperation::Write);
    op.exec(
        QStringLiteral("delete from  user.SHKJ_CHECK  where deal_status='0' or deal_status='1'"));
    for (int row = 0; row < list.rowCount(); ++row) {
        const QString ltfId = list.value(QStringLiteral("ltfid"), row);
        op.exec(QStringLiteral("delete from  user.FILE_UPLOAD  where SERVER_FID = ?"), {ltfId});
        // A record whose result is already cached keeps its stored values.
        if (!op.text(QStringLiteral(
                         "select CACHE_LOCAL_PATH  from  user.SHKJ_CHECK where LTF_ID = ?"),
                     {ltfId})
                 .isEmpty()) {
            continue;
        }
        QVariantList values;
        for (const QString &key : checkKeys())
            values.append(list.value(key, row));
        values.append(userCode);
        op.exec(QStringLiteral("delete  from  user.SHKJ_CHECK where LTF_ID = ?"), {ltfId});
        op.exec(
            QStringLiteral("insert into user.shkj_check( QUERY_CODE,DETAIL,HMZS,LTF_TJ,LTF_LIST,"
                           "FORCAST_TJ , FORCAST_LIST,INSERT_TIME ,FINISH_TIME,DEAL_STATUS,LTF_ID,"
                           "USER_CODE) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"),
            values);
    }
    return 0;
}

QMultiMap<QString, QString> KOVDataBase::getShkjCheckInfos(const QString &userCode)
{
    return getShkjCheckInfos(userCode, QString());
}

QMultiMap<QString, QString> KOVDataBase::getShkjCheckInfos(const QString &userCode,
                                                           const QString &dealStatus)
{
    DbOperation op;
    if (dealStatus.isEmpty())
        return op.rows(QLatin1String(kSelectChecks), checkKeys(), {userCode});
    return op.rows(QLatin1String(kSelectChecks) + QLatin1String("and deal_status = ?"), checkKeys(),
                   {userCode, dealStatus});
}

QString KOVDataBase::getShkjCachePath(const QString &ltfId)
{
    DbOperation op;
    return op.text(QStringLiteral("select CACHE_LOCAL_PATH from user.shkj_check where LTF_ID=? "),
                   {ltfId});
}

int KOVDataBase::updateShkjCachePath(const QString &ltfId, const QString &path)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral(
                "update user.shkj_check set CACHE_LOCAL_PATH = ?,deal_status='3'  where LTF_ID=? "),
            {path, ltfId});
    return 0;
}

int KOVDataBase::delShkjByID(const QString &ltfId)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("delete from user.shkj_check  where LTF_ID=? "), {ltfId});
    return 0;
}

int KOVDataBase::getShkjToDown(const QString &userCode)
{
    DbOperation op;
    return int(
        op.number(QStringLiteral(
                      "select count(*) from user.shkj_check where user_code=? and deal_status='2'"),
                  {userCode}));
}
