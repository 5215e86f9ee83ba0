/*
 * Parses a GetSysAccount reply into its code, its memo and the account's "userCode" and "userPwd"
 * texts.
 */
#include "RespGetSysAccount.h"

#include <soapcall/ReplyText.h>

namespace sso {

RespGetSysAccount::RespGetSysAccount(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"userCode", &m_userCode},
        {"userPwd", &m_userPwd},
    });
}

} // namespace sso
