/*
 * Parses the balance reply by walking its members: the outcome starts from the reply's preset code
 * and memo, and remainmoney, giftmoney, topaymoney and validnum are kept as text.
 */
#include "RespGetUserBlance.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespGetUserBlance::RespGetUserBlance(QString text)
    : m_text(text)
{
    const ReplyText reply(m_text);
    // These preset values remain when the reply carries no rtnCode or rtnMemo member.
    m_rtnCode = reply.presetCode();
    m_rtnMemo = reply.presetMemo();
    // The balance arrives as remainmoney and is stored in m_blance; a later duplicate member
    // replaces an earlier one.
    for (const ReplyValue::Member &member : reply.members()) {
        // Names must match exactly; e.g. a member named RemainMoney is skipped.
        if (member.name == QLatin1String("rtnCode"))
            m_rtnCode = member.value.toInt32();
        else if (member.name == QLatin1String("rtnMemo"))
            m_rtnMemo = member.value.toString();
        else if (member.name == QLatin1String("remainmoney"))
            m_blance = member.value.toString();
        else if (member.name == QLatin1String("giftmoney"))
            m_giftMoney = member.value.toString();
        else if (member.name == QLatin1String("topaymoney"))
            m_toPayMoney = member.value.toString();
        else if (member.name == QLatin1String("validnum"))
            m_validNum = member.value.toString();
    }
}

} // namespace numchk
