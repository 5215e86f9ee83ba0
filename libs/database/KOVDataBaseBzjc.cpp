/*
 * Stores and reads the running and finished batches of a user and client in two tables. The update
 * and prune methods describe a table as a TaskListMerge::Table, built by one shared helper, and
 * hand it the service's rows. The readers query the tables directly through DbOperation. A
 * finished batch goes through these states: the merge lists it, getBzjcToDown counts it while
 * ISDELIVER is '0', and updateBzjcCachePath then gives it a result path and sets ISDELIVER to '1'.
 * The writers return 0 on success and -1 otherwise.
 */
#include "KOVDataBase.h"

#include "DbOperation_p.h"
#include "TaskListMerge_p.h"

namespace {

// Has no order clause of its own, because getBzjcCheckFinishInfos may append an isdeliver
// condition after it; the where clause must therefore stay at the end of the text.
const char kFinishedSelect[] =
    "select BATCH_ID ,BATCH_TYPE , DETAIL ,RESULT_TJ ,SUBMIT_TIME,FINISH_TIME, SETTLE_FEE,"
    "GIFT_FEE , NUM_COUNT ,DOWNLOAD_COUNT ,FINISH_COUNT , OPT_STATUS, ISPASS,ISDELIVER,"
    "DELIVER_TIME from user.bzjc_check_finished where user_code=? and client_id = ? ";
// The rows in the order they were stored, as a scan of the table read them before the
// client id joined the key (the key's index would order them by batch id).
const char kStoredOrder[] = " order by rowid";

using Column = TaskListMerge::Column;

// The columns of a list of batches; the counts of running batches stored as decimal numbers
// (0 when the text is not one), those of finished batches as the service's texts.
QList<Column> batchColumns(bool finished)
{
    // Both lists share these four columns. The lower-case name is the key that carries the value
    // in the row maps, the same keys the getters below return.
    QList<Column> columns{{QStringLiteral("BATCH_TYPE"), QStringLiteral("batchtype"), false},
                          {QStringLiteral("DETAIL"), QStringLiteral("detail"), false},
                          {QStringLiteral("RESULT_TJ"), QStringLiteral("resulttj"), false},
                          {QStringLiteral("SUBMIT_TIME"), QStringLiteral("submittime"), false}};
    // Only the finished list has FINISH_TIME and the three delivery columns; only the running list
    // has TF_TIME, VF_TIME and ISVERIFY.
    if (finished) {
        columns << Column{QStringLiteral("FINISH_TIME"), QStringLiteral("finishtime"), false};
    } else {
        columns << Column{QStringLiteral("TF_TIME"), QStringLiteral("tftime"), false}
                << Column{QStringLiteral("VF_TIME"), QStringLiteral("vftime"), false}
                << Column{QStringLiteral("ISVERIFY"), QStringLiteral("isverify"), false};
    }
    // Only the three counts take !finished as their third field; every other column passes false
    // in both lists.
    columns << Column{QStringLiteral("SETTLE_FEE"), QStringLiteral("settlefee"), false}
            << Column{QStringLiteral("GIFT_FEE"), QStringLiteral("giftfee"), false}
            << Column{QStringLiteral("NUM_COUNT"), QStringLiteral("numcount"), !finished}
            << Column{QStringLiteral("DOWNLOAD_COUNT"), QStringLiteral("dlcount"), !finished}
            << Column{QStringLiteral("FINISH_COUNT"), QStringLiteral("finishcount"), !finished}
            << Column{QStringLiteral("OPT_STATUS"), QStringLiteral("optstatus"), false};
    if (finished) {
        columns << Column{QStringLiteral("ISPASS"), QStringLiteral("ispass"), false}
                << Column{QStringLiteral("ISDELIVER"), QStringLiteral("isdeliver"), false}
                << Column{QStringLiteral("DELIVER_TIME"), QStringLiteral("delivertime"), false};
    }
    return columns;
}

// A list of batches of the user and the client. The two providers may hand out the same batch
// id: a batch is its client's.
TaskListMerge::Table batchTable(bool finished, const QString &userCode, const QString &clientId)
{
    TaskListMerge::Table table;
    table.name = finished ? QStringLiteral("user.bzjc_check_finished") : QStringLiteral("user.bzjc_check_dealing");
    table.key = QStringLiteral("BATCH_ID");
    table.listKey = QStringLiteral("batchid");
    table.columns = batchColumns(finished);
    table.owners = {{QStringLiteral("CLIENT_ID"), clientId, true}, {QStringLiteral("USER_CODE"), userCode, false}};
    return table;
}

// The running batches of every user of the client mirror the service's list; the client's own
// number-check upload of each listed batch gives way to it.
TaskListMerge runningBatches(const QString &userCode, const QString &clientId)
{
    TaskListMerge::Table table = batchTable(false, userCode, clientId);
    // Stored rows are picked by client alone, so the merge sees the running batches of all the
    // client's users, although getBzjcCheckDealingInfos reads back only one user's.
    table.stored = QStringLiteral("CLIENT_ID = ?");
    table.storedValues = {clientId};
    table.unlistedGo = QStringLiteral("1");
    table.repeated = TaskListMerge::Repeated::FirstStays;
    table.dropsUploads = true;
    // Uploads are matched by module and the same client id, with no user condition, in line with
    // the stored rows above.
    table.uploadsOf = QStringLiteral("MODULE_ID = 'bzjc' and CLIENT_ID = ?");
    table.uploadValues = {clientId};
    return TaskListMerge(table);
}

// The user's finished batches of the client; a downloaded batch keeps its record and the path
// of its cached result.
TaskListMerge finishedBatches(const QString &userCode, const QString &clientId)
{
    TaskListMerge::Table table = batchTable(true, userCode, clientId);
    // Unlike the running list, the stored rows here are picked by client and user both.
    table.stored = QStringLiteral("CLIENT_ID = ? and USER_CODE = ?");
    table.storedValues = {clientId, userCode};
    // updateBzjcCachePath is what takes a row out of this condition, by giving it a non-empty
    // path.
    table.rewritten = QStringLiteral("CACHE_LOCAL_PATH is null or CACHE_LOCAL_PATH = ''");
    table.cleared = QStringList{QStringLiteral("CACHE_LOCAL_PATH")};
    return TaskListMerge(table);
}

} // namespace

int KOVDataBase::updateBzjcCheckDealInfos(const QMultiMap<QString, QString> &rows,
                                          const QString &userCode, const QString &clientId)
{
    return runningBatches(userCode, clientId).merge(rows) ? 0 : -1;
}

int KOVDataBase::updateBzjcCheckFinishInfos(const QMultiMap<QString, QString> &rows,
                                            const QString &userCode, const QString &clientId)
{
    return finishedBatches(userCode, clientId).merge(rows) ? 0 : -1;
}

// Takes the client id first, unlike the other writers; the call puts the two back in the helper's
// user-then-client order.
int KOVDataBase::deleteBzjcFinishExceptSrvIDs(const QString &clientId, const QString &userCode,
                                              const QStringList &batchIds)
{
    return finishedBatches(userCode, clientId).prune(batchIds) ? 0 : -1;
}

QMultiMap<QString, QString> KOVDataBase::getBzjcCheckDealingInfos(const QString &userCode,
                                                                  const QString &clientId)
{
    // Appends kStoredOrder so the rows come back in insertion order. The thirteen keys name the
    // selected columns position by position, with isverify and tf_time last; VF_TIME is not read.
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
    // Fifteen keys, one for each column of kFinishedSelect, in the same order.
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
    // A non-empty isDeliver adds a bound third condition. For example, '0' reads exactly the
    // batches that getBzjcToDown counts.
    return DbOperation::rowsInParts(QLatin1String(kFinishedSelect) + QLatin1String(" and isdeliver = ?"), keys,
                                    {userCode, clientId, isDeliver});
}

int KOVDataBase::getBzjcToDown(const QString &userCode, const QString &clientId)
{
    DbOperation op;
    // count(*) always yields one row, so the result is 0 when nothing is waiting.
    return int(op.number(QStringLiteral(
                             "select count(*) from user.bzjc_check_finished where user_code=?  "
                             "and client_id = ? and isdeliver='0'"),
                         {userCode, clientId}));
}

QString KOVDataBase::getBzjcCachePath(const QString &clientId, const QString &batchId)
{
    DbOperation op;
    // Looks up by client and batch only, with no user, so it finds the row whichever user stored
    // it.
    return op.text(QStringLiteral("select CACHE_LOCAL_PATH from user.BZJC_CHECK_FINISHED where "
                                  "client_id = ? and batch_ID=? "),
                   {clientId, batchId});
}

int KOVDataBase::updateBzjcCachePath(const QString &clientId, const QString &batchId, const QString &path)
{
    // The path and the delivered flag change in one statement. An update that runs but touches no
    // row counts as a failure, so a batch that is missing for this client gives -1.
    const bool changed = DbOperation::writeWhole(QStringLiteral("user.BZJC_CHECK_FINISHED"), [&](DbOperation &op) {
        return op.exec(QStringLiteral("update user.BZJC_CHECK_FINISHED set CACHE_LOCAL_PATH = ?,"
                                      "ISDELIVER='1'  where client_id = ? and batch_ID=? "),
                       {path, clientId, batchId})
               && op.query().numRowsAffected() > 0;
    });
    return changed ? 0 : -1;
}

int KOVDataBase::delBzjcByID(const QString &clientId, const QString &batchId)
{
    // Unlike updateBzjcCachePath, success only needs the statement to run: deleting a batch that
    // is not there still returns 0.
    const bool removed = DbOperation::writeWhole(QStringLiteral("user.BZJC_CHECK_FINISHED"), [&](DbOperation &op) {
        return op.exec(QStringLiteral("delete from user.BZJC_CHECK_FINISHED  where client_id = ? and batch_ID=? "),
                       {clientId, batchId});
    });
    return removed ? 0 : -1;
}
