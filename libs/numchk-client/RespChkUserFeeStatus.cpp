/*
 * Parses the fee-status check reply into its return code and memo only.
 */
#include "RespChkUserFeeStatus.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespChkUserFeeStatus::RespChkUserFeeStatus(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo);
}

} // namespace numchk
