/*
 * Parses a Decrypt reply into its code, its memo and the "decryptData" text.
 */
#include "RespDecrypt.h"

#include <soapcall/ReplyText.h>

namespace sso {

RespDecrypt::RespDecrypt(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {{"decryptData", &m_decryptData}});
}

} // namespace sso
