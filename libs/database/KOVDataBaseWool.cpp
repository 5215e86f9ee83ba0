#include "KOVDataBase.h"

#include "DbOperation_p.h"
#include "RowMapReader.h"
#include "StagedIdList_p.h"

#include <base/DebugLine.h>

namespace {

const char kFinishedSelect[] =
    "select TASKID, PNUMFILETYPE, ORIGFILENAME, HMZS, ZCSL, YCSL, WZSL, FEE_COUNT, CREATE_TIME, "
    "FINISH_TIME, STATE, STATESTR, DUEFEE, SETTLEFEE, GIFTFEE, MEMO, ISDELIVER, DELIVER_TIME "
    "from user.wool_check_finished where usercode = ?";

// A count column of the service's lists: a 32-bit decimal number, 0 when the text is not one.
int countValue(const QString &text)
{
    return text.toInt();
}

} // namespace

int KOVDataBase::updateWoolCheckDealInfos(const QMultiMap<QString, QString> &rows,
                                          const QString &userCode)
{
    const RowMapReader list(rows);
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("delete from user.wool_check_dealing"));
    for (int i = 0; i < list.rowCount(); ++i) {
        const QString taskId = list.value(QStringLiteral("taskid"), i);
        // Only this user's anti-abuse row: another module's batch may carry the same id.
        op.exec(QStringLiteral("delete from user.file_upload where server_fid = ? and "
                               "module_id = 'wool' and user_code = ?"),
                {taskId, userCode});
        const bool inserted = op.exec(
            QStringLiteral("insert into user.wool_check_dealing( TASKID, USERCODE, PNUMFILETYPE, "
                           "ORIGFILENAME, HMZS, FEE_COUNT, CREATE_TIME, STATE, STATESTR, DUEFEE, "
                           "SETTLEFEE, GIFTFEE, MEMO ) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {taskId, userCode, list.value(QStringLiteral("pnumfiletype"), i),
             list.value(QStringLiteral("origfilename"), i),
             countValue(list.value(QStringLiteral("hmzs"), i)),
             countValue(list.value(QStringLiteral("feecount"), i)),
             list.value(QStringLiteral("createtime"), i), list.value(QStringLiteral("state"), i),
             list.value(QStringLiteral("statestr"), i), list.value(QStringLiteral("duefee"), i),
             list.value(QStringLiteral("settlefee"), i), list.value(QStringLiteral("giftfee"), i),
             list.value(QStringLiteral("memo"), i)});
        DebugLine::write(QLatin1String(inserted
                                           ? "KOVDataBase::updateWoolCheckDealInfos() success "
                                           : "KOVDataBase::updateWoolCheckDealInfos() return false "));
    }
    return 0;
}

QMultiMap<QString, QString> KOVDataBase::getWoolCheckDealingInfos(const QString &userCode)
{
    DbOperation op;
    return op.rows(QStringLiteral(
                       "select TASKID, PNUMFILETYPE, ORIGFILENAME, HMZS, FEE_COUNT, CREATE_TIME, "
                       "STATE, STATESTR, DUEFEE, SETTLEFEE, GIFTFEE, MEMO "
                       "from user.wool_check_dealing where usercode = ?"),
                   {QStringLiteral("taskid"), QStringLiteral("pnumfiletype"),
                    QStringLiteral("origfilename"), QStringLiteral("hmzs"),
                    QStringLiteral("feecount"), QStringLiteral("createtime"),
                    QStringLiteral("state"), QStringLiteral("statestr"),
                    QStringLiteral("duefee"), QStringLiteral("settlefee"),
                    QStringLiteral("giftfee"), QStringLiteral("memo")},
                   {userCode});
}

int KOVDataBase::deleteWoolFinishExceptSrvIDs(const QString &userCode, const QStringList &taskIds)
{
    DbOperation op(DbOperation::Write);
    if (taskIds.isEmpty()) {
        op.exec(QStringLiteral("delete from wool_check_finished  where usercode = ? "),
                {userCode});
        return 0;
    }
    StagedIdList ids(op, taskIds);
    op.exec(QStringLiteral("delete from wool_check_finished  where usercode = ? and TASKID not "
                           "in (%1)")
                .arg(StagedIdList::select()),
            {userCode});
    return 0;
}

int KOVDataBase::updateWoolCheckFinishInfos(const QMultiMap<QString, QString> &rows,
                                            const QString &userCode)
{
    const RowMapReader list(rows);
    DbOperation op(DbOperation::Write);
    for (int i = 0; i < list.rowCount(); ++i) {
        const QString taskId = list.value(QStringLiteral("taskid"), i);
        // A downloaded task keeps its record and the path of its cached result.
        if (!op.text(QStringLiteral(
                         "select CACHE_LOCAL_PATH from user.wool_check_finished where TASKID = ?"),
                     {taskId})
                 .isEmpty()) {
            continue;
        }
        op.exec(QStringLiteral("delete from user.wool_check_finished where TASKID = ?"), {taskId});
        const bool inserted = op.exec(
            QStringLiteral("insert into user.wool_check_finished( TASKID, USERCODE, PNUMFILETYPE, "
                           "ORIGFILENAME, HMZS, ZCSL, YCSL, WZSL, FEE_COUNT, CREATE_TIME, "
                           "FINISH_TIME, STATE, STATESTR, DUEFEE, SETTLEFEE, GIFTFEE, MEMO, "
                           "ISDELIVER, DELIVER_TIME ) "
                           "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {taskId, userCode, list.value(QStringLiteral("pnumfiletype"), i),
             list.value(QStringLiteral("origfilename"), i),
             countValue(list.value(QStringLiteral("hmzs"), i)),
             countValue(list.value(QStringLiteral("zcsl"), i)),
             countValue(list.value(QStringLiteral("ycsl"), i)),
             countValue(list.value(QStringLiteral("wzsl"), i)),
             countValue(list.value(QStringLiteral("feecount"), i)),
             list.value(QStringLiteral("createtime"), i),
             list.value(QStringLiteral("finishtime"), i), list.value(QStringLiteral("state"), i),
             list.value(QStringLiteral("statestr"), i), list.value(QStringLiteral("duefee"), i),
             list.value(QStringLiteral("settlefee"), i), list.value(QStringLiteral("giftfee"), i),
             list.value(QStringLiteral("memo"), i), list.value(QStringLiteral("isdeliver"), i),
             list.value(QStringLiteral("delivertime"), i)});
        DebugLine::write(QLatin1String(inserted
                                           ? "KOVDataBase::updateWoolCheckFinishInfos() success "
                                           : "KOVDataBase::updateWoolCheckFinishInfos() return false "));
    }
    return 0;
}

QMultiMap<QString, QString> KOVDataBase::getWoolCheckFinishInfos(const QString &userCode,
                                                                 const QString &mark)
{
    const QStringList keys{
        QStringLiteral("taskid"),     QStringLiteral("pnumfiletype"), QStringLiteral("origfilename"),
        QStringLiteral("hmzs"),       QStringLiteral("zcsl"),         QStringLiteral("ycsl"),
        QStringLiteral("wzsl"),       QStringLiteral("feecount"),     QStringLiteral("createtime"),
        QStringLiteral("finishtime"), QStringLiteral("state"),        QStringLiteral("statestr"),
        QStringLiteral("duefee"),     QStringLiteral("settlefee"),    QStringLiteral("giftfee"),
        QStringLiteral("memo"),       QStringLiteral("isdeliver"),    QStringLiteral("delivertime")};
    // A heavy user's list is read a part at a time, so that the window's own reads go between.
    if (mark.isEmpty())
        return DbOperation::rowsInParts(QLatin1String(kFinishedSelect), keys, {userCode});
    return DbOperation::rowsInParts(QLatin1String(kFinishedSelect) + QLatin1String(" and isdeliver = ?"), keys,
                                    {userCode, mark});
}

QString KOVDataBase::getWoolCachePath(const QString &taskId)
{
    DbOperation op;
    return op.text(
        QStringLiteral("select CACHE_LOCAL_PATH from user.wool_check_finished where TASKID = ?"),
        {taskId});
}

int KOVDataBase::updateWoolCachePath(const QString &taskId, const QString &path)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("update user.wool_check_finished set CACHE_LOCAL_PATH = ?, "
                           "ISDELIVER='1' where TASKID = ?"),
            {path, taskId});
    return 0;
}

int KOVDataBase::delWoolByID(const QString &taskId)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("delete from user.wool_check_finished where TASKID = ?"), {taskId});
    return 0;
}

int KOVDataBase::getWoolToDown(const QString &userCode)
{
    DbOperation op;
    return int(op.number(
        QStringLiteral("select count(*) from user.wool_check_finished where usercode = ?"),
        {userCode}));
}
