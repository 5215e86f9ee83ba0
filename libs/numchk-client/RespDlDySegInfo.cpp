/*
 * Parses the dynamic-segment download reply into return code, memo, segChkInfo and fcEncryptParam.
 */
#include "RespDlDySegInfo.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespDlDySegInfo::RespDlDySegInfo(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"segChkInfo", &m_segChkInfo},
        {"fcEncryptParam", &m_fcEncryptParam},
    });
}

} // namespace numchk
