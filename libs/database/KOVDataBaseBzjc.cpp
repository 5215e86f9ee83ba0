#include "KOVDataBase.h"

#include "DbOperation_p.h"
#include "RowMapReader.h"
#include "StagedIdList_p.h"

namespace {

// A count of the running list: a decimal number, 0 when the text is not one.
int countValue(const QString &text)
{
    return text.toInt();
}

const char kFinishedSelect[] =
    "select BATCH_ID ,BATCH_TYPE , DETAIL ,RESULT_TJ ,SUBMIT_TIME,FINISH_TIME, SETTLE_FEE,"
    "GIFT_FEE , NUM_COUNT ,DOWNLOAD_COUNT ,FINISH_COUNT , OPT_STATUS, ISPASS,ISDELIVER,"
    "DELIVER_TIME from user.bzjc_check_finished where user_code=? and client_id = ? ";
// The rows in the order they were stored, as a scan of the table read them before the
// client id joined the key (the key's index would order them by batch id).
const char kStoredOrder[] = " order by rowid";

} // namespace

int KOVDataBase::updateBzjcCheckDealInfos(const QMultiMap<QString, QString> &rows,
                                          const QString &userCode, const QString &clientId)
{
    const RowMapReader list(rows);
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("delete  from  user.bzjc_check_dealing where client_id = ?"),
            {clientId});
    for (int i = 0; i < list.rowCount(); ++i) {
        const QString batchId = list.value(QStringLiteral("batchid"), i);
        // The two providers' batch ids may coincide: only this client's queue row goes.
        op.exec(QStringLiteral("delete  from  user.file_upload where server_fid = ? and "
                               "module_id = 'bzjc' and client_id = ?"),
                {batchId, clientId});
        op.exec(QStringLiteral(
                    "insert into user.bzjc_check_dealing( BATCH_ID ,BATCH_TYPE ,CLIENT_ID,"
                    "USER_CODE , DETAIL ,RESULT_TJ ,SUBMIT_TIME,TF_TIME, VF_TIME ,ISVERIFY,"
                    "SETTLE_FEE,GIFT_FEE , NUM_COUNT ,DOWNLOAD_COUNT ,FINISH_COUNT , OPT_STATUS) "
                    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                {batchId, list.value(QStringLiteral("batchtype"), i), clientId, userCode,
                 list.value(QStringLiteral("detail"), i),
                 list.value(QStringLiteral("resulttj"), i),
                 list.value(QStringLiteral("submittime"), i),
                 list.value(QStringLiteral("tftime"), i),
                 list.value(QStringLiteral("vftime"), i),
                 list.value(QStringLiteral("isverify"), i),
                 list.value(QStringLiteral("settlefee"), i),
                 list.value(QStringLiteral("giftfee"), i),
                 countValue(list.value(QStringLiteral("numcount"), i)),
                 countValue(list.value(QStringLiteral("dlcount"), i)),
                 countValue(list.value(QStringLiteral("finishcount"), i)),
                 list.value(QStringLiteral("optstatus"), i)});
    }
    return 0;
}

int KOVDataBase::updateBzjcCheckFinishInfos(const QMultiMap<QString, QString> &rows,
                                            const QString &userCode, const QString &clientId)
{
    const RowMapReader list(rows);
    DbOperation op(DbOperation::Write);
    for (int i = 0; i < list.rowCount(); ++i) {
        const QString batchId = list.value(QStringLiteral("batchid"), i);
        // A downloaded batch keeps its record and the path of its cached result. The two
        // providers may hand out the same batch id: a batch is its client's.
        if (!op.text(QStringLiteral(
                         "select CACHE_LOCAL_PATH  from  user.bzjc_check_finished "
                         "where CLIENT_ID = ? and BATCH_ID = ?"),
                     {clientId, batchId})
                 .isEmpty()) {
            continue;
        }
        op.exec(QStringLiteral("delete  from  user.bzjc_check_finished where CLIENT_ID = ? and BATCH_ID = ?"),
                {clientId, batchId});
        op.exec(QStringLiteral(
                    "insert into user.bzjc_check_finished( BATCH_ID ,BATCH_TYPE ,CLIENT_ID,"
                    "USER_CODE , DETAIL ,RESULT_TJ ,SUBMIT_TIME,FINISH_TIME, SETTLE_FEE,GIFT_FEE , "
                    "NUM_COUNT ,DOWNLOAD_COUNT ,FINISH_COUNT , OPT_STATUS, ISPASS,ISDELIVER,"
                    "DELIVER_TIME) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                {batchId, list.value(QStringLiteral("batchtype"), i), clientId, userCode,
                 list.value(QStringLiteral("detail"), i),
                 list.value(QStringLiteral("resulttj"), i),
                 list.value(QStringLiteral("submittime"), i),
                 list.value(QStringLiteral("finishtime"), i),
                 list.value(QStringLiteral("settlefee"), i),
                 list.value(QStringLiteral("giftfee"), i),
                 list.value(QStringLiteral("numcount"), i),
                 list.value(QStringLiteral("dlcount"), i),
                 list.value(QStringLiteral("finishcount"), i),
                 list.value(QStringLiteral("optstatus"), i),
                 list.value(QStringLiteral("ispass"), i),
                 list.value(QStringLiteral("isdeliver"), i),
                 list.value(QStringLiteral("delivertime"), i)});
    }
    return 0;
}

int KOVDataBase::deleteBzjcFinishExceptSrvIDs(const QString &clientId, const QString &userCode,
                                              const QStringList &batchIds)
{
    DbOperation op(DbOperation::Write);
    const QVariantList keys{clientId, userCode};
    if (batchIds.isEmpty()) {
        op.exec(QStringLiteral(
                    " delete from BZJC_CHECK_FINISHED  where client_id = ? and user_code = ? "),
                keys);
        return 0;
    }
    StagedIdList ids(op, batchIds);
    op.exec(QStringLiteral(" delete from BZJC_CHECK_FINISHED  where client_id = ? and "
                           "user_code = ? and BATCH_ID not in (%1)")
                .arg(StagedIdList::select()),
            keys);
    return 0;
}

QMultiMap<QString, QString> KOVDataBase::getBzjcCheckDealingInfos(const QString &userCode,
                                                                  const QString &clientId)
{
    DbOperation op;
    return op.rows(QStringLiteral(
                       "select BATCH_ID ,BATCH_TYPE , DETAIL ,RESULT_TJ ,SUBMIT_TIME, SETTLE_FEE,"
                       "GIFT_FEE , NUM_COUNT ,DOWNLOAD_COUNT ,FINISH_COUNT , OPT_STATUS,isverify,"
                       "tf_time from user.BZJC_CHECK_DEALING where user_code=? and client_id = ? ")
                       + QLatin1String(kStoredOrder),
                   {QStringLiteral("batchid"), QStringLiteral("batchtype"),
                    QStringLiteral("detail"), QStringLiteral("resulttj"),
                    QStringLiteral("submittime"), QStringLiteral("settlefee"),
                    QStringLiteral("giftfee"), QStringLiteral("numcount"),
                    QStringLiteral("dlcount"), QStringLiteral("finishcount"),
                    QStringLiteral("optstatus"), QStringLiteral("isverify"),
                    QStringLiteral("tftime")},
                   {userCode, clientId});
}

QMultiMap<QString, QString> KOVDataBase::getBzjcCheckFinishInfos(const QString &userCode,
                                                                 const QString &clientId,
                                                                 const QString &isDeliver)
{
    const QStringList keys{QStringLiteral("batchid"),     QStringLiteral("batchtype"),
                           QStringLiteral("detail"),      QStringLiteral("resulttj"),
                           QStringLiteral("submittime"),  QStringLiteral("finishtime"),
                           QStringLiteral("settlefee"),   QStringLiteral("giftfee"),
                           QStringLiteral("numcount"),    QStringLiteral("dlcount"),
                           QStringLiteral("finishcount"), QStringLiteral("optstatus"),
                           QStringLiteral("ispass"),      QStringLiteral("isdeliver"),
                           QStringLiteral("delivertime")};
    // A heavy user's list is read a part at a time (in the order stored), so that the window's
    // own reads go between.
    if (isDeliver.isEmpty())
        return DbOperation::rowsInParts(QLatin1String(kFinishedSelect), keys, {userCode, clientId});
    return DbOperation::rowsInParts(QLatin1String(kFinishedSelect) + QLatin1String(" and isdeliver = ?"), keys,
                                    {userCode, clientId, isDeliver});
}

int KOVDataBase::getBzjcToDown(const QString &userCode, const QString &clientId)
{
    DbOperation op;
    return int(op.number(QStringLiteral(
                             "select count(*) from user.bzjc_check_finished where user_code=?  "
                             "and client_id = ? and isdeliver='0'"),
                         {userCode, clientId}));
}

QString KOVDataBase::getBzjcCachePath(const QString &clientId, const QString &batchId)
{
    DbOperation op;
    return op.text(QStringLiteral("select CACHE_LOCAL_PATH from user.BZJC_CHECK_FINISHED where "
                                  "client_id = ? and batch_ID=? "),
                   {clientId, batchId});
}

int KOVDataBase::updateBzjcCachePath(const QString &clientId, const QString &batchId, const QString &path)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("update user.BZJC_CHECK_FINISHED set CACHE_LOCAL_PATH = ?,"
                           "ISDELIVER='1'  where client_id = ? and batch_ID=? "),
            {path, clientId, batchId});
    return 0;
}

int KOVDataBase::delBzjcByID(const QString &clientId, const QString &batchId)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("delete from user.BZJC_CHECK_FINISHED  where client_id = ? and batch_ID=? "),
            {clientId, batchId});
    return 0;
}
