#pragma once

#include "VornFacade.h"
#include "vornlink_global.h"

#include <QString>

namespace vorn {

// The workbench and real-number service as the quick check, the self-selected numbers and
// the configuration refresh (getSysParam) use it (calls, results, abort() and the wire form:
// VornFacade).
class VORNLINK_EXPORT VornLink2 : public VornFacade
{
    Q_OBJECT

public:
    VornLink2(QString host, QString port);
    ~VornLink2() override;

    // --- Quick check
    // type, userHash, src (the client tag "hv-" + version).
    QString getShkjInfo(QString type, QString userHash, QString src);
    // funcName, funcArgs, userHash: may the user run that paid operation with these figures.
    QString userServiceVerify(QString funcName, QString funcArgs, QString userHash);
    // fileName, packKey, packNo, packContent (Base64), packMD5, userHash: one pack file, as
    // the number-check service receives it. A pack path is
    // "<folder>/<file>.<key>_<count>_<number>_<file MD5>"; another suffix sends the pack
    // fields empty.
    QString packTran(QString packPath, QString userHash);
    // fileName, packKey, packCount, fileMD5, userHash: joins the packs of the file that the
    // pack path belongs to.
    QString packMerge(QString packPath, QString userHash);
    // fileName, fileContent (the merge's file hash), fcEncodeType, fileType, memo, userHash.
    // A path as the file name sends the file's name only: no local path leaves the machine.
    QString submitShkjFile(QString fileName, QString fileHash, QString encodeType,
                           QString fileType, QString memo, QString userHash);
    // ltfid, userHash.
    QString dlShkjResultFile(QString ltfId, QString userHash);
    // userHash.
    QString getUserSHKJServiceInfo(QString userHash);
    // userHash.
    QString getUserSHXZServiceInfo(QString userHash);

    // --- Self-selected real numbers
    // type, userHash, src (the client tag "hv" + version).
    QString getZxshTaskInfo(QString type, QString userHash, QString src);
    // userHash.
    QString getUsrSlfSltPackSltInfo(QString userHash);
    // province, city, userHash.
    QString getPackRealPnumInfo(QString province, QString city, QString userHash);
    // province, city, userHash.
    QString getSegRealPnumInfo(QString province, QString city, QString userHash);
    // province, city, updateDays, isp, sltType, packnoList, segList, needNum, userHash.
    QString submitZxshTask(QString province, QString city, QString updateDays, QString isp,
                           QString sltType, QString packnoList, QString segList,
                           QString needNum, QString userHash);
    // ssid, userHash.
    QString dlZxshResultFile(QString ssid, QString userHash);
    // province, city, isp, userHash.
    QString submitHmyy(QString province, QString city, QString isp, QString userHash);
    // userHash.
    QString getMyHmyyInfo(QString userHash);
    // ordid, userHash.
    QString delHmyy(QString ordId, QString userHash);
    // userHash.
    QString getHotAreaUpdateInfo(QString userHash);
    // userHash.
    QString getUserZXSHServiceInfo(QString userHash);
};

} // namespace vorn
