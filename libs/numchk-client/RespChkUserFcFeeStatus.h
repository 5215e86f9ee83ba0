/*
 * Declares the ChkUserFcFeeStatus reply, which adds only a stored copy of the reply text to the
 * inherited outcome.
 */
#pragma once

#include "numchklink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::chkUserFcFeeStatus ("ChkUserFcFeeStatus").
class NUMCHKLINK_EXPORT RespChkUserFcFeeStatus : public ReplyOutcome
{
public:
    explicit RespChkUserFcFeeStatus(QString text);

private:
    QString m_text;
};

} // namespace numchk
