/*
 * Keeps the reply text and, on construction, reads its return code and memo from it.
 */
#include "RespChangePass.h"

#include <soapcall/ReplyText.h>

namespace KOV_CLIENT_NAMESPACE {

RespChangePass::RespChangePass(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo);
}

} // namespace KOV_CLIENT_NAMESPACE
