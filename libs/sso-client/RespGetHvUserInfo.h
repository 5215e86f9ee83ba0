#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace sso {

// Reply of SsoLink::getHVUserInfo ("GetHvUserInfo"): the user's registration and contact
// details, read from the object under "userInfo" whatever the code. Values are texts as
// sent; a key the object lacks, or a "userInfo" that is no object, gives "".
class SSOLINK_EXPORT RespGetHvUserInfo : public ReplyOutcome
{
public:
    explicit RespGetHvUserInfo(QString text);

    QString getUserID() const { return m_userID; }
    QString getUserCode() const { return m_userCode; }
    QString getUserName() const { return m_userName; }
    QString getUserQQ() const { return m_userQQ; }
    QString getUserWW() const { return m_userWW; }
    QString getUserEmail() const { return m_userEmail; }
    QString getUserPhone() const { return m_userPhone; }
    QString getUserPayMoney() const { return m_userPayMoney; }
    QString getUserPayTime() const { return m_userPayTime; }
    QString getUserRegDate() const { return m_userRegDate; }
    QString getUserLastLoginTime() const { return m_userLastLoginTime; }
    QString getUserLastLoginIP() const { return m_userLastLoginIP; }
    QString getUserLoginStatus() const { return m_userLoginStatus; }
    QString getUserMemo() const { return m_userMemo; }
    QString getUserStartTime() const { return m_userStartTime; }
    QString getUserEndTime() const { return m_userEndTime; }
    QString getCity() const { return m_city; }
    QString getCompanyName() const { return m_companyName; }

private:
    QString m_text;
    QString m_userID;
    QString m_userCode;
    QString m_userName;
    QString m_userQQ;
    QString m_userWW;
    QString m_userEmail;
    QString m_userPhone;
    QString m_userPayMoney;
    QString m_userPayTime;
    QString m_userRegDate;
    QString m_userLastLoginTime;
    QString m_userLastLoginIP;
    QString m_userLoginStatus;
    QString m_userMemo;
    QString m_userStartTime;
    QString m_userEndTime;
    QString m_city;
    QString m_companyName;
};

} // namespace sso
