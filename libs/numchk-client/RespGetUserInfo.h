/*
 * Declares the GetUserInfo reply class. Its outcome comes from ReplyOutcome, and every other
 * member is a text that the constructor fills once from the reply.
 */
#pragma once

#include "numchklink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::getUserInfo ("GetUserInfo"): the user record under "userInfo".
class NUMCHKLINK_EXPORT RespGetUserInfo : public ReplyOutcome
{
public:
    // Parses text at once. A reply without a "userInfo" member leaves every user field empty, and
    // the outcome is whatever ReplyText::read sets.
    explicit RespGetUserInfo(QString text);

    // Each getter returns its field exactly as the reply's text, without conversion. Money
    // amounts, dates, times and the login IP stay strings, so callers must parse them themselves.
    QString getUserID() const { return m_userID; }
    QString getUserCode() const { return m_userCode; }
    QString getUserName() const { return m_userName; }
    QString getUserQQ() const { return m_userQQ; }
    QString getUserWW() const { return m_userWW; }
    QString getUserEmail() const { return m_userEmail; }
    QString getUserPhone() const { return m_userPhone; }
    QString getUserPayType() const { return m_userPayType; }
    QString getUserRemainMoney() const { return m_userRemainMoney; }
    QString getUserSumMoney() const { return m_userSumMoney; }
    QString getUserRegDate() const { return m_userRegDate; }
    QString getUserLastLoginTime() const { return m_userLastLoginTime; }
    QString getUserLastLoginIP() const { return m_userLastLoginIP; }
    QString getUserLoginStatus() const { return m_userLoginStatus; }
    QString getUserMemo() const { return m_userMemo; }
    QString getUserGiftMoney() const { return m_userGiftMoney; }
    QString getUserSumGiftMoney() const { return m_userSumGiftMoney; }
    QString getUserToPayMoney() const { return m_userToPayMoney; }
    QString getValidNum() const { return m_validNum; }

private:
    // The reply text as received. It is kept with the object, but no getter reads it.
    QString m_text;
    QString m_userID;
    QString m_userCode;
    QString m_userName;
    QString m_userQQ;
    QString m_userWW;
    QString m_userEmail;
    QString m_userPhone;
    QString m_userPayType;
    QString m_userRemainMoney;
    QString m_userSumMoney;
    QString m_userRegDate;
    QString m_userLastLoginTime;
    QString m_userLastLoginIP;
    // Filled from the "lastloginstatus" key.
    QString m_userLoginStatus;
    QString m_userMemo;
    QString m_userGiftMoney;
    QString m_userSumGiftMoney;
    QString m_userToPayMoney;
    // Read from "validnum" and kept as text, whereas RespSubminPNum keeps its count as an int.
    QString m_validNum;
};

} // namespace numchk
