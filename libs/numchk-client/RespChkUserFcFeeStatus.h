#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::chkUserFcFeeStatus ("ChkUserFcFeeStatus").
class NUMCHKLINK_EXPORT RespChkUserFcFeeStatus
{
public:
    explicit RespChkUserFcFeeStatus(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
};

} // namespace numchk
