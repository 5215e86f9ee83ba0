/*
 * Parses a GetHvUserInfo reply: code and memo are the reply's own values, and the eighteen user
 * fields come from the member named "userInfo".
 */
#include "RespGetHvUserInfo.h"

#include <soapcall/ReplyText.h>

namespace sso {

RespGetHvUserInfo::RespGetHvUserInfo(QString text)
    : m_text(text)
{
    // Every remaining top-level member is visited, so if the reply has two "userInfo" members, the
    // later one overwrites all eighteen fields.
    for (const ReplyValue::Member &member : ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo)) {
        // The name alone decides here. Unlike RespSSOLogin, no isObject test is made, so a
        // "userInfo" that is not an object sets every field to "".
        if (!member.isNamed(QLatin1String("userInfo")))
            continue;
        // One copy serves every lookup. Some keys differ from the getter names: getUserLoginStatus
        // reads "lastloginstatus" and getUserWW reads "wangwang".
        const ReplyValue user = member.value();
        m_userID = user.member(QStringLiteral("userid")).toString();
        m_userCode = user.member(QStringLiteral("usercode")).toString();
        m_userName = user.member(QStringLiteral("username")).toString();
        m_userQQ = user.member(QStringLiteral("qq")).toString();
        m_userWW = user.member(QStringLiteral("wangwang")).toString();
        m_userEmail = user.member(QStringLiteral("email")).toString();
        m_userPhone = user.member(QStringLiteral("phone")).toString();
        m_userPayMoney = user.member(QStringLiteral("paymoney")).toString();
        m_userPayTime = user.member(QStringLiteral("paytime")).toString();
        m_userRegDate = user.member(QStringLiteral("regdate")).toString();
        m_userLastLoginTime = user.member(QStringLiteral("lastlogintime")).toString();
        m_userLastLoginIP = user.member(QStringLiteral("lastloginip")).toString();
        m_userLoginStatus = user.member(QStringLiteral("lastloginstatus")).toString();
        m_userMemo = user.member(QStringLiteral("memo")).toString();
        m_userStartTime = user.member(QStringLiteral("starttime")).toString();
        m_userEndTime = user.member(QStringLiteral("endtime")).toString();
        m_city = user.member(QStringLiteral("city")).toString();
        m_companyName = user.member(QStringLiteral("companyname")).toString();
    }
}

} // namespace sso
