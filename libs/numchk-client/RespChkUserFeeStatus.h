/*
 * Declares the fee-status reply, which adds nothing but its own copy of the reply text to the
 * inherited outcome fields.
 */
#pragma once

#include "numchklink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::chkUserFeeStatus ("ChkUserFeeStatus").
class NUMCHKLINK_EXPORT RespChkUserFeeStatus : public ReplyOutcome
{
public:
    explicit RespChkUserFeeStatus(QString text);

private:
    QString m_text;
};

} // namespace numchk
