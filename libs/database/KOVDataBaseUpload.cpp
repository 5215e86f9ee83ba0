/*
 * Keeps the rows of user.FILE_UPLOAD: adding a file to upload, listing one module, client and
 * user's files under short keys, and setting their state, progress and server answer, removing
 * them or marking them outdated. Every write goes through DbOperation::writeWhole under the
 * table's name. Most go through stored(), which reduces the outcome to 0 or -1. The few that
 * return a count of rows run writeWhole themselves and read the count inside the write. States
 * seen here are 0 at insert, 1 and 2 taking an answer, and 3 for a row with a server id.
 */
#include "KOVDataBase.h"

#include "DbOperation_p.h"
#include "StagedIdList_p.h"

namespace {

// The name every write of this file passes to writeWhole; the SQL texts spell the table
// themselves.
const char kTable[] = "user.FILE_UPLOAD";

// 0 when write stored everything it wrote to the upload queue, -1 otherwise.
int stored(const std::function<bool(DbOperation &op)> &write)
{
    // Only success or failure reaches the caller, never how many rows the statement touched.
    return DbOperation::writeWhole(QLatin1String(kTable), write) ? 0 : -1;
}

} // namespace

// A new row starts at UPLOAD_STATE 0, with OPT_STATUS and ISVERIFY '0'; file_id is not given here.
int KOVDataBase::addFileUpload(const QString &moduleId, const QString &clientId,
                               const QString &userCode, const QString &fileName,
                               const QString &filePath, const QString &fileType,
                               const QString &taskType, const QString &memo)
{
    return stored([&](DbOperation &op) {
        return op.exec(QStringLiteral("insert into user.FILE_UPLOAD(MODULE_ID,CLIENT_ID,USER_CODE,File_Name, FILE_PATH,"
                                      "FILE_TYPE,TASK_TYPE,FILE_MEMO,UPLOAD_STATE,OPT_STATUS,ISVERIFY) "
                                      "values(?,?,?,?,?,?,?,?,0,'0','0')"),
                       {moduleId, clientId, userCode, fileName, filePath, fileType, taskType, memo});
    });
}

// op.rows pairs the 15 selected columns with the 15 keys by position, so a column added to the
// select needs its key at the same place in the list.
QMultiMap<QString, QString> KOVDataBase::getAllUpload(const QString &moduleId,
                                                      const QString &clientId,
                                                      const QString &userCode)
{
    DbOperation op;
    return op.rows(QStringLiteral(
                       "select file_id,file_name,file_path,file_type,task_type,file_memo, "
                       "UPLOAD_STATE,rtn_msg ,rtn_detail,percent,server_fid,server_rtime, "
                       "isverify,opt_status,tf_time from user.file_upload "
                       "where module_ID=? and client_id=? and user_code=?"),
                   {QStringLiteral("fileid"), QStringLiteral("filename"),
                    QStringLiteral("filepath"), QStringLiteral("filetype"),
                    QStringLiteral("tasktype"), QStringLiteral("memo"),
                    QStringLiteral("uploadstate"), QStringLiteral("rtnmsg"),
                    QStringLiteral("rtndetail"), QStringLiteral("percent"),
                    QStringLiteral("srvfid"), QStringLiteral("srvrtime"),
                    QStringLiteral("isverify"), QStringLiteral("optstatus"),
                    QStringLiteral("tftime")},
                   {moduleId, clientId, userCode});
}

// Overwrites rtn_msg and rtn_detail together with the state, so an empty detail clears an earlier
// one.
int KOVDataBase::updateFileUploadState(int fileId, int state, const QString &message,
                                       const QString &detail)
{
    return stored([&](DbOperation &op) {
        return op.exec(
            QStringLiteral("update user.FILE_UPLOAD set UPLOAD_STATE=? ,rtn_msg = ?,rtn_detail = ? where file_id=?"),
            {state, message, detail, fileId});
    });
}

// Leaves rtn_msg and rtn_detail as they were.
int KOVDataBase::updateFileUploadState(int fileId, int state)
{
    return stored([&](DbOperation &op) {
        return op.exec(QStringLiteral("update user.FILE_UPLOAD set UPLOAD_STATE=? where file_id=?"), {state, fileId});
    });
}

int KOVDataBase::updateFileUploadSrvInfo(int fileId, const QString &serverFileId,
                                         const QString &serverTime)
{
    return stored([&](DbOperation &op) {
        return op.exec(QStringLiteral("update user.FILE_UPLOAD set server_fid=? ,server_rtime =? where file_id=?"),
                       {serverFileId, serverTime, fileId});
    });
}

int KOVDataBase::updateFileUploadPercent(int fileId, double percent)
{
    return stored([&](DbOperation &op) {
        return op.exec(QStringLiteral("update user.FILE_UPLOAD set percent=? where file_id=?"), {percent, fileId});
    });
}

// Takes the server's answer only for a row whose file_id and FILE_PATH both match and whose state
// is 1 or 2. It returns the number of rows changed, or -1 when the write failed. For example, a
// row already put at state 3, or re-pointed to another path, is left alone and the call returns 0.
int KOVDataBase::updateFileUploadAnswer(int fileId, const QString &filePath, int state, const QString &message,
                                        const QString &detail, const QString &serverFileId, const QString &serverTime)
{
    int taken = 0;
    const bool written = DbOperation::writeWhole(QLatin1String(kTable), [&](DbOperation &op) {
        if (!op.exec(QStringLiteral("update user.FILE_UPLOAD set server_fid = ?, server_rtime = ?, UPLOAD_STATE = ?, "
                                    "rtn_msg = ?, rtn_detail = ? where file_id = ? and FILE_PATH = ? "
                                    "and UPLOAD_STATE in (1, 2)"),
                     {serverFileId, serverTime, state, message, detail, fileId, filePath}))
            return false;
        // The count is read inside the write, from op's query, right after the update it belongs
        // to.
        taken = op.query().numRowsAffected();
        return true;
    });
    // A count taken in a write that then failed is not returned.
    return written ? taken : -1;
}

int KOVDataBase::deleteFileByFileID(int fileId)
{
    return stored([&](DbOperation &op) {
        return op.exec(QStringLiteral("delete  from  user.FILE_UPLOAD where file_id = ?"), {fileId});
    });
}

// Removes every row of the triple, whatever its state.
int KOVDataBase::clearFileUpload(const QString &moduleId, const QString &clientId,
                                 const QString &userCode)
{
    return stored([&](DbOperation &op) {
        return op.exec(QStringLiteral("delete from user.FILE_UPLOAD where module_ID=? and client_ID=? and user_code = ?"),
                       {moduleId, clientId, userCode});
    });
}

// Sets opt_status to -1 on the triple's rows at upload_state 3 whose server_fid is not in
// serverIds. With an empty list, every state-3 row of the triple is marked.
int KOVDataBase::updateFileUploadOutdateDataBySrvIDs(const QString &moduleId,
                                                     const QString &clientId,
                                                     const QString &userCode,
                                                     const QStringList &serverIds)
{
    // Bound in the same order as the three placeholders of either statement.
    const QVariantList keys{moduleId, clientId, userCode};
    return stored([&](DbOperation &op) {
        if (serverIds.isEmpty()) {
            return op.exec(QStringLiteral("update user.file_upload set opt_status = -1  where module_id = ? and "
                                          "client_id = ? and user_code = ? and upload_state = 3 "),
                           keys);
        }
        // The ids are server texts; staged rather than pasted, and any number of them.
        const StagedIdList ids(op, serverIds);
        // When the ids cannot be staged, the write fails and the call returns -1.
        // StagedIdList::select() supplies the text pasted into %1, so only the three keys are
        // bound.
        return ids.isStaged()
               && op.exec(QStringLiteral("update user.file_upload set opt_status = -1  where module_id = ? and "
                                         "client_id = ? and user_code = ? and upload_state = 3 and server_fid not in (%1)")
                              .arg(StagedIdList::select()),
                          keys);
    });
}

// Rows left at state 1 go to 3 when they have a non-empty server_fid and to 2 otherwise. The call
// returns how many moved. For example, three rows at state 1, one with server_fid 'x', give one
// row at 3, two at 2, and a result of 3.
int KOVDataBase::updateFileUploadInterrupted(const QString &moduleId, const QString &clientId,
                                             const QString &userCode)
{
    int putBack = 0;
    const bool written = DbOperation::writeWhole(QLatin1String(kTable), [&](DbOperation &op) {
        if (!op.exec(QStringLiteral("update user.FILE_UPLOAD set UPLOAD_STATE = case when "
                                    "ifnull(server_fid,'') <> '' then 3 else 2 end where module_id = ? and "
                                    "client_id = ? and user_code = ? and upload_state = 1"),
                     {moduleId, clientId, userCode}))
            return false;
        putBack = op.query().numRowsAffected();
        return true;
    });
    return written ? putBack : -1;
}

// Takes every row of moduleId at state 1, of any client or user, to the given state and message
// and clears its detail. File names are returned in file_id order, with the count. fileNames must
// not be null when the write succeeds.
int KOVDataBase::holdFileUploadsInAttempt(const QString &moduleId, int state, const QString &message,
                                          QStringList *fileNames)
{
    QStringList names;
    const bool written = DbOperation::writeWhole(QLatin1String(kTable), [&](DbOperation &op) {
        // A write tried again starts from nothing.
        names.clear();
        // The select and the update share one condition, so the names are those of the rows the
        // update targets.
        if (!op.exec(QStringLiteral("select file_name from user.FILE_UPLOAD where module_id = ? and upload_state = 1 "
                                    "order by file_id"),
                     {moduleId}))
            return false;
        while (op.query().next())
            names << op.query().value(0).toString();
        return op.exec(QStringLiteral("update user.FILE_UPLOAD set UPLOAD_STATE = ?, rtn_msg = ?, rtn_detail = '' "
                                      "where module_id = ? and upload_state = 1"),
                       {state, message, moduleId});
    });
    // On failure fileNames is left as it was.
    if (!written)
        return -1;
    *fileNames = names;
    return names.size();
}
