/*
 * Reads the base-segment version check reply: return code, memo, and the newVersion and newNum
 * members as text.
 */
#include "RespChkBaseSegVersion.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespChkBaseSegVersion::RespChkBaseSegVersion(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"newVersion", &m_newVersion},
        {"newNum", &m_newNum},
    });
}

} // namespace numchk
