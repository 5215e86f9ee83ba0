#pragma once

#include "ssolink_global.h"

#include <QString>

namespace sso {

// Reply of SsoLink::getSysAccount ("GetSysAccount"): the user's account in one bound
// system, "userCode" and "userPwd" as sent. Both are read whatever the code, so they are
// empty whenever the reply does not carry them.
class SSOLINK_EXPORT RespGetSysAccount
{
public:
    explicit RespGetSysAccount(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getUserCode() const { return m_userCode; }
    QString getUserPwd() const { return m_userPwd; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_userCode;
    QString m_userPwd;
    QString m_text;
};

} // namespace sso
