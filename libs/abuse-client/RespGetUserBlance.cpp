/*
 * Parses a balance reply into the outcome, the remaining money (kept as the balance), gift money,
 * money still to pay and the valid number, all as text.
 */
#include "RespGetUserBlance.h"

#include <soapcall/ReplyText.h>

namespace wool {

RespGetUserBlance::RespGetUserBlance(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"remainmoney", &m_blance},
        {"giftmoney", &m_giftMoney},
        {"topaymoney", &m_toPayMoney},
        {"validnum", &m_validNum},
    });
}

} // namespace wool
