/*
 * Parses the base-segment download reply: return code and memo, then newVersion, baseSegInfo and
 * fcEncryptParam by member name.
 */
#include "RespDlBaseSegInfo.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespDlBaseSegInfo::RespDlBaseSegInfo(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"newVersion", &m_newVersion},
        {"baseSegInfo", &m_baseSegInfo},
        {"fcEncryptParam", &m_fcEncryptParam},
    });
}

} // namespace numchk
