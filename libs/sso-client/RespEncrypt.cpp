/*
 * Parses an Encrypt reply into its code, its memo and the "encryptData" text.
 */
#include "RespEncrypt.h"

#include <soapcall/ReplyText.h>

namespace sso {

RespEncrypt::RespEncrypt(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {{"encryptData", &m_encryptData}});
}

} // namespace sso
