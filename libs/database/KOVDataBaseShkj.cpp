#include "KOVDataBase.h"

#include "DbOperation_p.h"
#include "ShkjRecords_p.h"

// The older quick-check table user.SHKJ_CHECK: no memo, no deletion mark.

namespace {

// Deleting removes the row; a merge leaves a record with a cached result untouched, replaces
// any other, and removes every upload row of a listed ltf id.
const ShkjRecords::Table kTable = {
    false, // memo
    "user.shkj_check",
    "select QUERY_CODE,DETAIL,HMZS,LTF_TJ,LTF_LIST,FORCAST_TJ , FORCAST_LIST,INSERT_TIME ,"
    "FINISH_TIME,DEAL_STATUS,LTF_ID from user.shkj_check where user_code=? ",
    "",
    "",
    false, // the upload rows of every module and user
    ShkjRecords::Stored::KeepCached,
    "select CACHE_LOCAL_PATH from user.shkj_check where LTF_ID=? ",
    "update user.shkj_check set CACHE_LOCAL_PATH = ?,deal_status='3'  where LTF_ID=? ",
    "delete from user.shkj_check  where LTF_ID=? ",
};

const ShkjRecords kRecords(kTable);

} // namespace

int KOVDataBase::updateShkjCheckInfos(const QMultiMap<QString, QString> &rows,
                                      const QString &userCode)
{
    return kRecords.merge(rows, userCode);
}

QMultiMap<QString, QString> KOVDataBase::getShkjCheckInfos(const QString &userCode)
{
    return kRecords.records(userCode, QString());
}

QMultiMap<QString, QString> KOVDataBase::getShkjCheckInfos(const QString &userCode,
                                                           const QString &dealStatus)
{
    return kRecords.records(userCode, dealStatus);
}

QString KOVDataBase::getShkjCachePath(const QString &ltfId)
{
    return kRecords.cachePath(ltfId);
}

int KOVDataBase::updateShkjCachePath(const QString &ltfId, const QString &path)
{
    return kRecords.setCachePath(ltfId, path);
}

int KOVDataBase::delShkjByID(const QString &ltfId)
{
    return kRecords.remove(ltfId);
}

int KOVDataBase::getShkjToDown(const QString &userCode)
{
    DbOperation op;
    return int(
        op.number(QStringLiteral(
                      "select count(*) from user.shkj_check where user_code=? and deal_status='2'"),
                  {userCode}));
}
