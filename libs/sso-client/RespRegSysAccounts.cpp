#include "RespRegSysAccounts.h"

#include <soapcall/ReplyText.h>

namespace sso {

RespRegSysAccounts::RespRegSysAccounts(QString text)
    : m_text(text)
{
    for (const ReplyValue::Member &member : ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo)) {
        // As in RespSSOLogin: a plain value beside the account must not wipe it.
        if (!member.value().isObject())
            continue;
        m_userID = member.value().member(QStringLiteral("userid")).toString();
        m_userCode = member.value().member(QStringLiteral("usercode")).toString();
    }
}

} // namespace sso
