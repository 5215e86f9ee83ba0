#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace sso {

// Reply of SsoLink::regSysAccount ("RegSysAccount"): the account opened in another system.
// The account is an object under any top-level name other than the reply's own values; of
// two, the later decides, and a plain value beside it leaves the fields as they are.
class SSOLINK_EXPORT RespRegSysAccounts : public ReplyOutcome
{
public:
    explicit RespRegSysAccounts(QString text);

    QString getUserID() const { return m_userID; }
    QString getUserCode() const { return m_userCode; }

private:
    QString m_userID;
    QString m_userCode;
    QString m_text;
};

} // namespace sso
