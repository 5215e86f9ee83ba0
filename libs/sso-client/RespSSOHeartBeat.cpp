/*
 * Parses a HeartBeat reply into its code, "refreshParam" and "refreshStamp". Passing nullptr where
 * the memo target would go stores no memo.
 */
#include "RespSSOHeartBeat.h"

#include <soapcall/ReplyText.h>

namespace sso {

RespSSOHeartBeat::RespSSOHeartBeat(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, nullptr, {
        {"refreshParam", &m_refreshParam},
        {"refreshStamp", &m_refreshStamp},
    });
}

} // namespace sso
