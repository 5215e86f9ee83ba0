/*
 * Parses a fee list reply: ReplyText reads the outcome, the row count and the settled-fee sum,
 * then RsRows builds the row map from "rs", counting only elements with a task id.
 */
#include "RespGetCostInfo.h"

#include "RsRows_p.h"

#include <soapcall/ReplyText.h>

namespace wool {

RespGetCostInfo::RespGetCostInfo(QString text)
    : m_text(text)
{
    // Underscored member names go under keys without the underscore, e.g. "fee_count" under
    // "feecount" and "create_time" under "createtime".
    static const QVector<RsRows::Key> keys = {
        {"serialnum", "serialnum"},
        {"taskid", "taskid"},
        {"usercode", "usercode"},
        {"fee_count", "feecount"},
        {"origfilename", "origfilename"},
        {"create_time", "createtime"},
        {"finish_time", "finishtime"},
        {"price", "price"},
        {"duefee", "duefee"},
        {"settlefee", "settlefee"},
        {"giftfee", "giftfee"},
    };

    const QVector<ReplyValue::Member> members = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
        {"sum_settlefee", &m_sumSettleFee},
    });
    m_rs = RsRows::read(members, "taskid", keys, &m_rtnCode, &m_rtnMemo);
}

} // namespace wool
