#pragma once

#include <shared/checktabs/UploadWorker.h>

namespace numchk {
class NumChkLink;
}

// Sends the number-check rows ("bzjc") of the upload queue of one provider to its service
// (see UploadWorker): fee check ChkUserFeeStatus, PackTran per pack, PackMerge and
// SubmitPnumFile, all with the provider's login key.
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
    numchk::NumChkLink *m_numChk;
};
