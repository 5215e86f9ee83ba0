/*
 * Parses a GetServerTime reply into its code, its memo and the "serverTime" text.
 */
#include "RespGetServerTime.h"

#include <soapcall/ReplyText.h>

namespace sso {

RespGetServerTime::RespGetServerTime(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {{"serverTime", &m_serverTime}});
}

} // namespace sso
