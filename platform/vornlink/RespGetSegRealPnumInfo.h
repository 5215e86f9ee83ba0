#pragma once

#include "vornlink_global.h"

#include <QString>

namespace vorn {

// Reply of VornLink2::getPackRealPnumInfo ("GetPackRealPnumInfo") and
// VornLink2::getSegRealPnumInfo ("GetSegRealPnumInfo"): on code 1, "segInfo", a zip file
// holding one statistics file, as Base64 text.
class VORNLINK_EXPORT RespGetSegRealPnumInfo
{
public:
    explicit RespGetSegRealPnumInfo(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getSegInfo() const { return m_segInfo; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_segInfo;
};

} // namespace vorn
