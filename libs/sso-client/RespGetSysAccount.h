#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace sso {

// Reply of SsoLink::getSysAccount ("GetSysAccount"): the user's account in one bound
// system, "userCode" and "userPwd" as sent. Both are read whatever the code, so they are
// empty whenever the reply does not carry them.
class SSOLINK_EXPORT RespGetSysAccount : public ReplyOutcome
{
public:
    explicit RespGetSysAccount(QString text);

    QString getUserCode() const { return m_userCode; }
    QString getUserPwd() const { return m_userPwd; }

private:
    QString m_userCode;
    QString m_userPwd;
    QString m_text;
};

} // namespace sso
