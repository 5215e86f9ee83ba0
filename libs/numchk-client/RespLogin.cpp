/*
 * Parses a UserLogin reply. ReplyText::read fills the code and "userHash" and returns the other
 * top-level members, and each object among them is read as the user record.
 */
#include "RespLogin.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespLogin::RespLogin(QString text)
    : m_text(text)
{
    // The memo pointer is nullptr because this class has no memo field.
    const QVector<ReplyValue::Member> others =
            ReplyText(m_text).read(&m_rtnCode, nullptr, {{"userHash", &m_userHash}});
    for (const ReplyValue::Member &member : others) {
        // Only an object is a user record: a text such as "rtnMemo" beside it must not
        // wipe the user's fields.
        if (!member.value().isObject())
            continue;
        // Each object overwrites all ten fields. If no member is an object, the fields stay empty.
        const ReplyValue user = member.value();
        m_userID = user.member(QStringLiteral("userid")).toString();
        m_userCode = user.member(QStringLiteral("usercode")).toString();
        m_userName = user.member(QStringLiteral("username")).toString();
        m_userRemainMoney = user.member(QStringLiteral("remainmoney")).toString();
        m_userSumMoney = user.member(QStringLiteral("summoney")).toString();
        m_userGiftMoney = user.member(QStringLiteral("giftmoney")).toString();
        m_userSumGiftMoney = user.member(QStringLiteral("sumgiftmoney")).toString();
        m_userToPayMoney = user.member(QStringLiteral("topaymoney")).toString();
        m_userLastLoginTime = user.member(QStringLiteral("lastlogintime")).toString();
        m_userLastLoginIP = user.member(QStringLiteral("lastloginip")).toString();
    }
}

} // namespace numchk
