#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace sso {

// Reply of SsoLink::userLogin ("UserLogin"): the user hash that later calls carry and the
// account's data. The user record is an object under any top-level name other than the
// reply's own values; of two, the later decides the twelve user fields, and a plain value
// beside it leaves them as they are. All values are texts as sent.
class SSOLINK_EXPORT RespSSOLogin : public ReplyOutcome
{
public:
    explicit RespSSOLogin(QString text);

    QString getUserHash() const { return m_userHash; }
    QString getUserID() const { return m_userID; }
    QString getUserCode() const { return m_userCode; }
    QString getUserName() const { return m_userName; }
    QString getUserStartTime() const { return m_userStartTime; }
    QString getUserEndTime() const { return m_userEndTime; }
    QString getUserLastLoginTime() const { return m_userLastLoginTime; }
    QString getUserLastLoginIP() const { return m_userLastLoginIP; }
    QString getUserRemainMoney() const { return m_userRemainMoney; }
    QString getUserSumMoney() const { return m_userSumMoney; }
    QString getUserGiftMoney() const { return m_userGiftMoney; }
    QString getUserSumGiftMoney() const { return m_userSumGiftMoney; }
    QString getUserRegType() const { return m_userRegType; }

private:
    QString m_userHash;
    QString m_userID;
    QString m_userCode;
    QString m_userName;
    QString m_userStartTime;
    QString m_userEndTime;
    QString m_userLastLoginTime;
    QString m_userLastLoginIP;
    QString m_userRemainMoney;
    QString m_userSumMoney;
    QString m_userGiftMoney;
    QString m_userSumGiftMoney;
    QString m_userRegType;
    QString m_text;
};

} // namespace sso
