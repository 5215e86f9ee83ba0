#pragma once

#include "numchklink_global.h"

#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

namespace numchk {

// The number-check web service: one blocking method per operation, returning the reply text
// (JSON), "" after any failure, or "ABORT" after abort().
//
// Each call waits in a local event loop of the calling thread (events keep flowing; calls
// may nest). Calls from several threads at once are independent. Host and port texts may be
// empty: each call then takes the default client configuration of the local database.
//
// Passwords go out as the lower-case hexadecimal MD5 of their GBK bytes. The segment
// operations are signed with the MD5 of the code, the stored authorisation segment and the
// application version. A pack path is "<folder>/<file>.<key>_<count>_<number>_<file MD5>";
// a suffix of any other shape sends the pack fields empty.
class NUMCHKLINK_EXPORT NumChkLink : public QObject
{
    Q_OBJECT

public:
    NumChkLink(QString hostText, QString portText);
    ~NumChkLink() override;

    // Calls that start afterwards use these texts.
    void setHost(QString hostText, QString portText);
    // Ends every call in progress on this facade with "ABORT", unless its reply has arrived.
    // Any thread; a call that starts afterwards is not affected.
    void abort();

    // "UserLogin": a hashed password is sent as it is, any other as its MD5.
    QString userLogin(QString userCode, QString password, bool passwordHashed, QString src);
    // "UserLogout".
    QString userLogout(QString userHash, QString src);
    // "HeartBeat2".
    QString heartBeat(QString userHash, QString src, QString refreshStamp);
    // "ChgUserPwd": both passwords go out as their MD5.
    QString changePass(QString oldPassword, QString newPassword, QString userHash);
    // "GetSysParam".
    QString getSysParam(QString src, QString authCode);
    // "GetUserInfo".
    QString getUserInfo(QString userHash);
    // "GetUserBalance".
    QString getUserBalance(QString userHash);
    // "GetDealInfo": the batches under way.
    QString getDealInfo(QString userHash);
    // "GetFinishedInfo": the batches finished within inDays days.
    QString getFinishedInfo(int inDays, QString userHash);
    // "GetCostInfo": fee records between two dates.
    QString getCostInfo(QString dateStart, QString dateEnd, QString userHash);
    // "GetChargeInfo": payment records between two dates.
    QString getChargeInfo(QString dateStart, QString dateEnd, QString userHash);
    // "ChkUserFeeStatus": whether the balance covers pnum numbers.
    QString chkUserFeeStatus(QString pnum, QString userHash);
    // "ChkUserFcFeeStatus".
    QString chkUserFcFeeStatus(QString pnum, QString userHash);
    // "PackTran": uploads one pack file, Base64-encoded.
    QString PackTran(QString packPath, QString userHash);
    // "PackMerge": asks the service to join the packs of the file that packPath belongs to.
    QString PackMerge(QString packPath, QString userHash);
    // "SubmitPnumFile" of a file already merged on the server; fileHash from PackMerge.
    QString submitPnumFile(QString fileName, QString fileHash, QString fileType,
                           QString submitWay, QString memo, QString userHash);
    // "SubmitPnumFile" of a whole local file, Base64-encoded.
    QString submitPnumFile(QString filePath, QString fileType, QString submitWay, QString memo,
                           QString userHash);
    // "CancelBatch".
    QString cancelBatch(QString batchId, QString memo, QString userHash);
    // "DlResultFile".
    QString dlResultFile(QString batchId, QString userHash);
    // "Forecast".
    QString forecastSeg(QString segData, QString segLength, QString encodeType, QString userHash);
    // "chkBaseSegVersion": whether the service has a newer base segment table than version.
    QString chkBaseSegVersion(QString version);
    // "DlBaseSegInfo": the newest base segment table as a Base64 zip archive.
    QString dlBaseSegInfo(QString version);
    // "DlDySegInfo": an area's dynamic segment figures as a Base64 zip archive (signed).
    QString dlDySegInfo(QString areaCode);
    // "GetDySeg": one segment's figures as text (signed).
    QString getDySegInfo(QString segment);

signals:
    void canceled();

private:
    QString call(const QString &method, const QVector<QPair<QString, QString>> &arguments);

    mutable QMutex m_textsLock;
    QString m_hostText;
    QString m_portText;
};

} // namespace numchk
