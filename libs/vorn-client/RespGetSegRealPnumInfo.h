#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::getPackRealPnumInfo ("GetPackRealPnumInfo") and
// VornLink2::getSegRealPnumInfo ("GetSegRealPnumInfo"): on code 1, "segInfo", a zip file
// holding one statistics file, as Base64 text.
class VORNLINK_EXPORT RespGetSegRealPnumInfo : public ReplyOutcome
{
public:
    explicit RespGetSegRealPnumInfo(QString text);

    QString getSegInfo() const { return m_segInfo; }

private:
    QString m_segInfo;
};

} // namespace vorn
