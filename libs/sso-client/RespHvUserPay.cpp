/*
 * Parses an HvUserPay reply, keeping only its code and memo.
 */
#include "RespHvUserPay.h"

#include <soapcall/ReplyText.h>

namespace sso {

RespHvUserPay::RespHvUserPay(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo);
}

} // namespace sso
