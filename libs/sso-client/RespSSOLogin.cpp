/*
 * Parses a UserLogin reply: "userHash" is taken by name alongside the code and memo, and each
 * object among the other top-level members fills the twelve user fields, with a later object
 * overwriting an earlier one.
 */
#include "RespSSOLogin.h"

#include <soapcall/ReplyText.h>

namespace sso {

RespSSOLogin::RespSSOLogin(QString text)
    : m_text(text)
{
    // Claiming "userHash" here keeps it out of others, so the loop never takes it for a user
    // record.
    const QVector<ReplyValue::Member> others =
            ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {{"userHash", &m_userHash}});
    for (const ReplyValue::Member &member : others) {
        // Only an object is a user record: a text or number beside it (a misspelt
        // "userhash", say) must not wipe the user's fields.
        if (!member.value().isObject())
            continue;
        // A key missing from this object leaves that field "", even if an earlier object had set
        // it.
        const ReplyValue user = member.value();
        m_userID = user.member(QStringLiteral("userid")).toString();
        m_userCode = user.member(QStringLiteral("usercode")).toString();
        m_userName = user.member(QStringLiteral("username")).toString();
        m_userLastLoginTime = user.member(QStringLiteral("lastlogintime")).toString();
        m_userLastLoginIP = user.member(QStringLiteral("lastloginip")).toString();
        m_userStartTime = user.member(QStringLiteral("starttime")).toString();
        m_userEndTime = user.member(QStringLiteral("endtime")).toString();
        m_userRemainMoney = user.member(QStringLiteral("remainmoney")).toString();
        m_userSumMoney = user.member(QStringLiteral("summoney")).toString();
        m_userGiftMoney = user.member(QStringLiteral("giftmoney")).toString();
        m_userSumGiftMoney = user.member(QStringLiteral("sumgiftmoney")).toString();
        m_userRegType = user.member(QStringLiteral("regtype")).toString();
    }
}

} // namespace sso
