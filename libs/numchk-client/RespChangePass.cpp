/*
 * Parses the password-change reply text into its return code and memo.
 */
#include "RespChangePass.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespChangePass::RespChangePass(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo);
}

} // namespace numchk
