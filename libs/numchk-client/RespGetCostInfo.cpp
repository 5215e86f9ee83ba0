/*
 * Parses the fee-record reply: code, memo, rsCount and sum_settlefee first, then each other member
 * as a row over twelve field names.
 */
#include "RespGetCostInfo.h"

#include <soapcall/RecordRowMap.h>
#include <soapcall/ReplyText.h>

#include <QStringList>

namespace numchk {

RespGetCostInfo::RespGetCostInfo(QString text)
    : m_text(text)
{
    static const QStringList fields = {
        "serialnum", "batchid", "batchtype", "detail", "usercode", "submittime", "finishtime",
        "numcount", "finishcount", "price", "settlefee", "giftfee",
    };

    const QVector<ReplyValue::Member> records = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
        {"sum_settlefee", &m_sumSettleFee},
    });
    // Receives the code and memo too, so the row pass may overwrite the outcome set by read().
    m_rs = RecordRowMap::read(records, fields, &m_rtnCode, &m_rtnMemo);
}

} // namespace numchk
