/*
 * Keeps two lists of wool check tasks per user: the running ones in user.wool_check_dealing and
 * the finished ones in user.wool_check_finished. A merge of either list builds a TaskListMerge
 * from a Table description: taskTable() gives the shared columns and owner, and runningTasks() or
 * finishedTasks() adds the list's own options. Reads go through DbOperation, the finished list in
 * parts. Setting a finished task's cache path also marks it delivered, which the mark filter of
 * getWoolCheckFinishInfos then sees.
 */
#include "KOVDataBase.h"

#include "DbOperation_p.h"
#include "TaskListMerge_p.h"

namespace {

// Shared by both reads of the finished list; the mark filter is appended to it.
const char kFinishedSelect[] =
    "select TASKID, PNUMFILETYPE, ORIGFILENAME, HMZS, ZCSL, YCSL, WZSL, FEE_COUNT, CREATE_TIME, "
    "FINISH_TIME, STATE, STATESTR, DUEFEE, SETTLEFEE, GIFTFEE, MEMO, ISDELIVER, DELIVER_TIME "
    "from user.wool_check_finished where usercode = ?";

using Column = TaskListMerge::Column;

// The columns of a list of tasks, the counts bound as 32-bit decimal numbers (0 when the text is
// not one).
QList<Column> taskColumns(bool finished)
{
    // Each Column names the table column, the key in the incoming map, and whether the value is
    // bound as a number. For finished it yields 17 columns, the 18 of kFinishedSelect without
    // TASKID and in the same order. Otherwise it yields 11.
    QList<Column> columns{{QStringLiteral("PNUMFILETYPE"), QStringLiteral("pnumfiletype"), false},
                          {QStringLiteral("ORIGFILENAME"), QStringLiteral("origfilename"), false},
                          {QStringLiteral("HMZS"), QStringLiteral("hmzs"), true}};
    if (finished) {
        columns << Column{QStringLiteral("ZCSL"), QStringLiteral("zcsl"), true}
                << Column{QStringLiteral("YCSL"), QStringLiteral("ycsl"), true}
                << Column{QStringLiteral("WZSL"), QStringLiteral("wzsl"), true};
    }
    columns << Column{QStringLiteral("FEE_COUNT"), QStringLiteral("feecount"), true}
            << Column{QStringLiteral("CREATE_TIME"), QStringLiteral("createtime"), false};
    if (finished)
        columns << Column{QStringLiteral("FINISH_TIME"), QStringLiteral("finishtime"), false};
    columns << Column{QStringLiteral("STATE"), QStringLiteral("state"), false}
            << Column{QStringLiteral("STATESTR"), QStringLiteral("statestr"), false}
            << Column{QStringLiteral("DUEFEE"), QStringLiteral("duefee"), false}
            << Column{QStringLiteral("SETTLEFEE"), QStringLiteral("settlefee"), false}
            << Column{QStringLiteral("GIFTFEE"), QStringLiteral("giftfee"), false}
            << Column{QStringLiteral("MEMO"), QStringLiteral("memo"), false};
    if (finished) {
        columns << Column{QStringLiteral("ISDELIVER"), QStringLiteral("isdeliver"), false}
                << Column{QStringLiteral("DELIVER_TIME"), QStringLiteral("delivertime"), false};
    }
    return columns;
}

// A list of tasks; the user code given is stored with every listed one.
TaskListMerge::Table taskTable(bool finished, const QString &userCode)
{
    // The key is matched as TASKID in the table and as taskid in the map.
    TaskListMerge::Table table;
    table.name = finished ? QStringLiteral("user.wool_check_finished") : QStringLiteral("user.wool_check_dealing");
    table.key = QStringLiteral("TASKID");
    table.listKey = QStringLiteral("taskid");
    table.columns = taskColumns(finished);
    // Every merged row is stored with USERCODE set to userCode.
    table.owners = {{QStringLiteral("USERCODE"), userCode, false}};
    // Which public method the merge reports as.
    table.debugName = finished ? QStringLiteral("KOVDataBase::updateWoolCheckFinishInfos()")
                               : QStringLiteral("KOVDataBase::updateWoolCheckDealInfos()");
    return table;
}

// The running tasks of every user mirror the service's list; the user's own anti-abuse
// upload of each listed task gives way to it (another module's batch may carry the same id).
TaskListMerge runningTasks(const QString &userCode)
{
    TaskListMerge::Table table = taskTable(false, userCode);
    // Options of the running list only; uploadsOf picks this user's FILE_UPLOAD rows of the wool
    // module, its ? bound from uploadValues.
    table.unlistedGo = QStringLiteral("1");
    table.repeated = TaskListMerge::Repeated::FirstStays;
    table.dropsUploads = true;
    table.uploadsOf = QStringLiteral("MODULE_ID = 'wool' and USER_CODE = ?");
    table.uploadValues = {userCode};
    return TaskListMerge(table);
}

// The user's finished tasks; a downloaded task keeps its record and the path of its cached
// result.
TaskListMerge finishedTasks(const QString &userCode)
{
    TaskListMerge::Table table = taskTable(true, userCode);
    // Options of the finished list only. stored limits it to this user's rows. rewritten picks the
    // rows with an empty cache path, and cleared names CACHE_LOCAL_PATH.
    table.stored = QStringLiteral("usercode = ?");
    table.storedValues = {userCode};
    table.rewritten = QStringLiteral("CACHE_LOCAL_PATH is null or CACHE_LOCAL_PATH = ''");
    table.cleared = QStringList{QStringLiteral("CACHE_LOCAL_PATH")};
    return TaskListMerge(table);
}

} // namespace

int KOVDataBase::updateWoolCheckDealInfos(const QMultiMap<QString, QString> &rows,
                                          const QString &userCode)
{
    // merge's outcome as 0 or -1.
    return runningTasks(userCode).merge(rows) ? 0 : -1;
}

QMultiMap<QString, QString> KOVDataBase::getWoolCheckDealingInfos(const QString &userCode)
{
    DbOperation op;
    // Twelve columns paired by position with twelve keys, read at once, unlike the finished list.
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
    // prune's outcome as 0 or -1; which rows go is decided by TaskListMerge from taskIds.
    return finishedTasks(userCode).prune(taskIds) ? 0 : -1;
}

int KOVDataBase::updateWoolCheckFinishInfos(const QMultiMap<QString, QString> &rows,
                                            const QString &userCode)
{
    return finishedTasks(userCode).merge(rows) ? 0 : -1;
}

QMultiMap<QString, QString> KOVDataBase::getWoolCheckFinishInfos(const QString &userCode,
                                                                 const QString &mark)
{
    // The 18 keys pair by position with the 18 columns of kFinishedSelect.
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
    // The extra ? comes after usercode's, so mark is bound second; an empty mark lists every
    // finished task of the user.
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

// Sets the path and ISDELIVER '1' in one statement. A taskId matching no row counts as failure:
// with no row affected the write fails and the call returns -1.
int KOVDataBase::updateWoolCachePath(const QString &taskId, const QString &path)
{
    const bool changed = DbOperation::writeWhole(QStringLiteral("user.wool_check_finished"), [&](DbOperation &op) {
        return op.exec(QStringLiteral("update user.wool_check_finished set CACHE_LOCAL_PATH = ?, "
                                      "ISDELIVER='1' where TASKID = ?"),
                       {path, taskId})
               && op.query().numRowsAffected() > 0;
    });
    return changed ? 0 : -1;
}

int KOVDataBase::delWoolByID(const QString &taskId)
{
    // Unlike updateWoolCachePath, no count of removed rows is checked.
    const bool removed = DbOperation::writeWhole(QStringLiteral("user.wool_check_finished"), [&](DbOperation &op) {
        return op.exec(QStringLiteral("delete from user.wool_check_finished where TASKID = ?"), {taskId});
    });
    return removed ? 0 : -1;
}

int KOVDataBase::getWoolToDown(const QString &userCode)
{
    DbOperation op;
    // Counts every finished row of the user, whatever its ISDELIVER.
    return int(op.number(
        QStringLiteral("select count(*) from user.wool_check_finished where usercode = ?"),
        {userCode}));
}
