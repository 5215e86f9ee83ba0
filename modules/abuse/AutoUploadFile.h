#pragma once

#include <shared/checktabs/UploadWorker.h>

namespace wool {
class WoolLink;
}

// Sends the user's anti-abuse rows ("wool", no client id) of the upload queue to the
// anti-abuse service (see UploadWorker): permission UserServiceVerify("SubmitfhymFile"),
// PackTran per pack, PackMerge and SubmitfhymFile, all with the sign-on hash.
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
    wool::WoolLink *m_wool;
};
