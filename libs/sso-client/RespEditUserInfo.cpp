/*
 * Parses an EditUserInfo reply, keeping only its code and memo.
 */
#include "RespEditUserInfo.h"

#include <soapcall/ReplyText.h>

namespace sso {

RespEditUserInfo::RespEditUserInfo(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo);
}

} // namespace sso
