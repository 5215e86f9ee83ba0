/*
 * Parses the charge-record reply in two steps: the reply's own values first, then every remaining
 * member into rows under thirteen field names.
 */
#include "RespGetChargeInfo.h"

#include <soapcall/RecordRowMap.h>
#include <soapcall/ReplyText.h>

#include <QStringList>

namespace numchk {

RespGetChargeInfo::RespGetChargeInfo(QString text)
    : m_text(text)
{
    static const QStringList fields = {
        "serialnum", "chargeid", "batchtype", "usercode", "premoney", "chargemoney", "aftermoney",
        "chargetime", "memo", "discountset", "pregiftmoney", "aftergiftmoney", "giftmoney",
    };

    const QVector<ReplyValue::Member> records = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
        {"sum_chargemoney", &m_sumChargeMoney},
    });
    // Also gets the code and memo pointers, so it can replace the outcome read just above.
    m_rs = RecordRowMap::read(records, fields, &m_rtnCode, &m_rtnMemo);
}

} // namespace numchk
