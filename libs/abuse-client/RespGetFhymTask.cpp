/*
 * Parses a running-task list reply. ReplyText reads the outcome and the row count, RsRows builds
 * the row map from "rs", and a final pass blanks settlement fees that came as null.
 */
#include "RespGetFhymTask.h"

#include "RsRows_p.h"

#include <soapcall/ReplyText.h>

namespace wool {

RespGetFhymTask::RespGetFhymTask(QString text)
    : m_text(text)
{
    static const QVector<RsRows::Key> keys = {
        {"serialnum", "serialnum"},
        {"taskid", "taskid"},
        {"usercode", "usercode"},
        {"pnumfiletype", "pnumfiletype"},
        {"origfilename", "origfilename"},
        {"hmzs", "hmzs"},
        {"fee_count", "feecount"},
        {"create_time", "createtime"},
        {"finish_time", "finishtime"},
        {"state", "state"},
        {"statestr", "statestr"},
        {"price", "price"},
        {"duefee", "duefee"},
        {"settlefee", "settlefee"},
        {"giftfee", "giftfee"},
        {"memo", "memo"},
    };

    const QVector<ReplyValue::Member> members =
        ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {{"rsCount", &m_rsCount}});
    // The null pass below needs the finished row map, so it must follow this call.
    m_rs = RsRows::read(members, "taskid", keys, &m_rtnCode, &m_rtnMemo);
    // The service sends null for a fee not yet settled.
    const QString settleFee = QStringLiteral("settlefee");
    // A QMultiMap keeps equal keys next to each other, so the loop starts at the first "settlefee"
    // entry and stops at the first entry with another key.
    for (auto it = m_rs.find(settleFee); it != m_rs.end() && it.key() == settleFee; ++it) {
        // Only the exact text "null" is cleared; "0" or any amount stays.
        if (*it == QLatin1String("null"))
            it->clear();
    }
}

} // namespace wool
