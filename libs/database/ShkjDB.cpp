#include "ShkjDB.h"

#include "ShkjRecords_p.h"

namespace {

// Deleting only marks a record; a merge updates a stored record in place and removes only
// the user's quick-check upload rows (server ids of other modules may coincide).
const ShkjRecords::Table kTable = {
    true, // memo
    "user.shxz_shkj",
    "select QUERY_CODE,DETAIL,HMZS,LTF_TJ,LTF_LIST,FORCAST_TJ , FORCAST_LIST,INSERT_TIME ,"
    "FINISH_TIME,DEAL_STATUS,LTF_ID,memo from user.SHXZ_SHKJ where user_code=? ",
    " and (isdel='N' or isdel is null or isdel='')",
    "MODULE_ID = 'shkj' and USER_CODE = ?",
    true, // the upload rows of this user only
    ShkjRecords::Stored::Update,
    "select CACHE_LOCAL_PATH from user.SHXZ_SHKJ where LTF_ID=? ",
    "update user.SHXZ_SHKJ set CACHE_LOCAL_PATH = ?,deal_status='3'  where LTF_ID=? ",
    "update user.SHXZ_SHKJ set isdel='Y' where LTF_ID=? ",
};

const ShkjRecords kRecords(kTable);

} // namespace

ShkjDB::ShkjDB() = default;

int ShkjDB::updateShkjCheckInfos(const QMultiMap<QString, QString> &rows, const QString &userCode)
{
    return kRecords.merge(rows, userCode);
}

QMultiMap<QString, QString> ShkjDB::getShkjCheckInfos(const QString &userCode)
{
    return kRecords.records(userCode, QString());
}

QMultiMap<QString, QString> ShkjDB::getShkjCheckInfos(const QString &userCode,
                                                      const QString &dealStatus)
{
    return kRecords.records(userCode, dealStatus);
}

QString ShkjDB::getShkjCachePath(const QString &ltfId)
{
    return kRecords.cachePath(ltfId);
}

int ShkjDB::updateShkjCachePath(const QString &ltfId, const QString &path)
{
    return kRecords.setCachePath(ltfId, path);
}

int ShkjDB::delShkjByID(const QString &ltfId)
{
    return kRecords.remove(ltfId);
}
