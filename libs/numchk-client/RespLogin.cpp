#include "RespLogin.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespLogin::RespLogin(QString text)
    : m_text(text)
{
    const ReplyText reply(m_text);
    m_rtnCode = reply.presetCode();
    for (const ReplyValue::Member &member : reply.members()) {
        if (member.name == QLatin1String("rtnCode")) {
            m_rtnCode = member.value.toInt32();
        } else if (member.name == QLatin1String("userHash")) {
            m_userHash = member.value.toString();
        } else if (member.value.isObject()) {
            // Only an object is a user record: a text such as "rtnMemo" beside it must not
            // wipe the user's fields.
            const ReplyValue &user = member.value;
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
}

} // namespace numchk
