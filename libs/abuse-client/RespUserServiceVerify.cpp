/*
 * Parses a verification reply, reading only its outcome code and memo.
 */
#include "RespUserServiceVerify.h"

#include <soapcall/ReplyText.h>

namespace wool {

RespUserServiceVerify::RespUserServiceVerify(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo);
}

} // namespace wool
