/*
 * Parses a UserTransfer reply, keeping only its code and memo.
 */
#include "RespUserTransfer.h"

#include <soapcall/ReplyText.h>

namespace sso {

RespUserTransfer::RespUserTransfer(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo);
}

} // namespace sso
