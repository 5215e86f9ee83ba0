/*
 * Parses a top-up list reply in two steps. ReplyText reads the outcome, the row count and the
 * charge sum, and returns the top-level members. RsRows then turns the "rs" member of those
 * members into the row map.
 */
#include "RespGetChargeInfo.h"

#include "RsRows_p.h"

#include <soapcall/ReplyText.h>

namespace wool {

RespGetChargeInfo::RespGetChargeInfo(QString text)
    : m_text(text)
{
    // Here every member name is also its row key, unlike the cost and task replies.
    static const QVector<RsRows::Key> keys = {
        {"serialnum", "serialnum"},
        {"chargeid", "chargeid"},
        {"usercode", "usercode"},
        {"discountset", "discountset"},
        {"premoney", "premoney"},
        {"chargemoney", "chargemoney"},
        {"aftermoney", "aftermoney"},
        {"pregiftmoney", "pregiftmoney"},
        {"giftmoney", "giftmoney"},
        {"aftergiftmoney", "aftergiftmoney"},
        {"chargetime", "chargetime"},
        {"memo", "memo"},
        {"invoicememo", "invoicememo"},
        {"faxmemo", "faxmemo"},
    };

    const QVector<ReplyValue::Member> members = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
        {"sum_chargemoney", &m_sumChargeMoney},
    });
    // Must run after the outcome is read, since RsRows may overwrite code and memo when there are
    // too many rows.
    m_rs = RsRows::read(members, "chargeid", keys, &m_rtnCode, &m_rtnMemo);
}

} // namespace wool
