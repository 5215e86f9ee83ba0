/*
 * Parses a GetUserInfo reply text into its outcome and the user record's fields. ReplyText::read
 * fills m_rtnCode and m_rtnMemo and returns the remaining top-level members. Only the member named
 * "userInfo" is read, and each of its fields is copied out as text.
 */
#include "RespGetUserInfo.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespGetUserInfo::RespGetUserInfo(QString text)
    : m_text(text)
{
    // Members with other names are skipped. If several members are named "userInfo", the last one
    // sets every field. With none, all user fields stay empty and only the outcome is set.
    for (const ReplyValue::Member &member : ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo)) {
        if (!member.isNamed(QLatin1String("userInfo")))
            continue;
        const ReplyValue user = member.value();
        m_userID = user.member(QStringLiteral("userid")).toString();
        m_userCode = user.member(QStringLiteral("usercode")).toString();
        m_userName = user.member(QStringLiteral("username")).toString();
        m_userQQ = user.member(QStringLiteral("qq")).toString();
        m_userWW = user.member(QStringLiteral("wangwang")).toString();
        m_userEmail = user.member(QStringLiteral("email")).toString();
        m_userPhone = user.member(QStringLiteral("phone")).toString();
        m_userPayType = user.member(QStringLiteral("paytype")).toString();
        m_userRemainMoney = user.member(QStringLiteral("remainmoney")).toString();
        m_userSumMoney = user.member(QStringLiteral("summoney")).toString();
        m_userRegDate = user.member(QStringLiteral("regdate")).toString();
        m_userLastLoginTime = user.member(QStringLiteral("lastlogintime")).toString();
        m_userLastLoginIP = user.member(QStringLiteral("lastloginip")).toString();
        // The key is "lastloginstatus", and it fills m_userLoginStatus.
        m_userLoginStatus = user.member(QStringLiteral("lastloginstatus")).toString();
        m_userMemo = user.member(QStringLiteral("memo")).toString();
        m_userGiftMoney = user.member(QStringLiteral("giftmoney")).toString();
        m_userSumGiftMoney = user.member(QStringLiteral("sumgiftmoney")).toString();
        m_userToPayMoney = user.member(QStringLiteral("topaymoney")).toString();
        m_validNum = user.member(QStringLiteral("validnum")).toString();
    }
}

} // namespace numchk
