#pragma once

#include <shared/checktabs/UploadWorker.h>

namespace vorn {
class VornLink2;
}

// Sends the quick-check rows ("shkj", no client id) of the upload queue to the real-number
// service (see UploadWorker): permission check UserServiceVerify("SubmitShkjFile", count),
// PackTran per pack, PackMerge and SubmitShkjFile, all with the sign-on hash. A file
// taken with some invalid data leaves the service's message in "<ltf id>.rtn" of the user's
// cache (ShkjFiles).
//
// Built in the graphical thread, which makes its service client for the real-number host;
// passes use that client from the worker thread.
class AutoUploadFile : public UploadWorker
{
    Q_OBJECT

public:
    explicit AutoUploadFile(QObject *parent = nullptr);
    ~AutoUploadFile() override;

protected:
    void useHost(const QString &host, const QString &port) override;
    void cancelCall() override;
    Reply checkFees(int count, const Account &account) override;
    Reply sendPack(const QString &packPath, const Account &account) override;
    Reply mergePacks(const QString &lastPackPath, const Account &account, QString *fileHash) override;
    int submit(const QString &fileName, const QString &fileHash, const QString &fileType,
               const QString &taskType, const QString &memo, const Account &account) override;

private:
    void saveSubmitDetail(const QString &userCode, const QString &ltfId, const QString &detail);

    vorn::VornLink2 *m_vornLink;
};
