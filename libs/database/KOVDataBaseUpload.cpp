#include "KOVDataBase.h"

#include "DbOperation_p.h"
#include "StagedIdList_p.h"

int KOVDataBase::addFileUpload(const QString &moduleId, const QString &clientId,
                               const QString &userCode, const QString &fileName,
                               const QString &filePath, const QString &fileType,
                               const QString &taskType, const QString &memo)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral(
                "insert into user.FILE_UPLOAD(MODULE_ID,CLIENT_ID,USER_CODE,File_Name, FILE_PATH,"
                "FILE_TYPE,TASK_TYPE,FILE_MEMO,UPLOAD_STATE,OPT_STATUS,ISVERIFY) "
                "values(?,?,?,?,?,?,?,?,0,'0','0')"),
            {moduleId, clientId, userCode, fileName, filePath, fileType, taskType, memo});
    return 0;
}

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

int KOVDataBase::updateFileUploadState(int fileId, int state, const QString &message,
                                       const QString &detail)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral(
                "update user.FILE_UPLOAD set UPLOAD_STATE=? ,rtn_msg = ?,rtn_detail = ? "
                "where file_id=?"),
            {state, message, detail, fileId});
    return 0;
}

int KOVDataBase::updateFileUploadState(int fileId, int state)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("update user.FILE_UPLOAD set UPLOAD_STATE=? where file_id=?"),
            {state, fileId});
    return 0;
}

int KOVDataBase::updateFileUploadSrvInfo(int fileId, const QString &serverFileId,
                                         const QString &serverTime)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral(
                "update user.FILE_UPLOAD set server_fid=? ,server_rtime =? where file_id=?"),
            {serverFileId, serverTime, fileId});
    return 0;
}

int KOVDataBase::updateFileUploadPercent(int fileId, double percent)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("update user.FILE_UPLOAD set percent=? where file_id=?"),
            {percent, fileId});
    return 0;
}

int KOVDataBase::deleteFileByFileID(int fileId)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral("delete  from  user.FILE_UPLOAD where file_id = ?"), {fileId});
    return 0;
}

int KOVDataBase::clearFileUpload(const QString &moduleId, const QString &clientId,
                                 const QString &userCode)
{
    DbOperation op(DbOperation::Write);
    op.exec(QStringLiteral(
                "delete from user.FILE_UPLOAD where module_ID=? and client_ID=? and user_code = ?"),
            {moduleId, clientId, userCode});
    return 0;
}

int KOVDataBase::updateFileUploadOutdateDataBySrvIDs(const QString &moduleId,
                                                     const QString &clientId,
                                                     const QString &userCode,
                                                     const QStringList &serverIds)
{
    DbOperation op(DbOperation::Write);
    const QVariantList keys{moduleId, clientId, userCode};
    if (serverIds.isEmpty()) {
        op.exec(QStringLiteral(
                    "update user.file_upload set opt_status = -1  where module_id = ? and "
                    "client_id = ? and user_code = ? and upload_state = 3 "),
                keys);
        return 0;
    }
    // The ids are server texts; staged rather than pasted, and any number of them.
    StagedIdList ids(op, serverIds);
    op.exec(QStringLiteral(
                "update user.file_upload set opt_status = -1  where module_id = ? and "
                "client_id = ? and user_code = ? and upload_state = 3 and server_fid not in (%1)")
                .arg(StagedIdList::select()),
            keys);
    return 0;
}

int KOVDataBase::updateFileUploadInterrupted(const QString &moduleId, const QString &clientId,
                                             const QString &userCode)
{
    DbOperation op(DbOperation::Write);
    if (!op.exec(QStringLiteral(
                     "update user.FILE_UPLOAD set UPLOAD_STATE = case when "
                     "ifnull(server_fid,'') <> '' then 3 else 2 end where module_id = ? and "
                     "client_id = ? and user_code = ? and upload_state = 1"),
                 {moduleId, clientId, userCode}))
        return 0;
    return op.query().numRowsAffected();
}
