#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::chkUserFeeStatus ("ChkUserFeeStatus").
class NUMCHKLINK_EXPORT RespChkUserFeeStatus
{
public:
    explicit RespChkUserFeeStatus(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
};

} // namespace numchk
