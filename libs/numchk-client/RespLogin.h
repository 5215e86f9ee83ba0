#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::userLogin ("UserLogin"). Keeps no memo. The user record is the
// object under any top-level name other than "rtnCode" and "userHash"; the last such
// object decides the ten user fields.
class NUMCHKLINK_EXPORT RespLogin
{
public:
    explicit RespLogin(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getUserHash() const { return m_userHash; }
    QString getUserID() const { return m_userID; }
    QString getUserCode() const { return m_userCode; }
    QString getUserName() const { return m_userName; }
    QString getUserRemainMoney() const { return m_userRemainMoney; }
    QString getUserSumMoney() const { return m_userSumMoney; }
    QString getUserGiftMoney() const { return m_userGiftMoney; }
    QString getUserSumGiftMoney() const { return m_userSumGiftMoney; }
    QString getUserToPayMoney() const { return m_userToPayMoney; }
    QString getUserLastLoginTime() const { return m_userLastLoginTime; }
    QString getUserLastLoginIP() const { return m_userLastLoginIP; }

private:
    int m_rtnCode;
    QString m_userHash;
    QString m_userID;
    QString m_userCode;
    QString m_userName;
    QString m_userRemainMoney;
    QString m_userSumMoney;
    QString m_userGiftMoney;
    QString m_userSumGiftMoney;
    QString m_userToPayMoney;
    QString m_userLastLoginTime;
    QString m_userLastLoginIP;
    QString m_text;
};

} // namespace numchk
