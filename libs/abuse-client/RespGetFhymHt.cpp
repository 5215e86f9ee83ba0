/*
 * Parses a finished-task list reply. ReplyText reads only the outcome and the row count; RsRows
 * then builds the row map from "rs", keeping only elements with a positive task id.
 */
#include "RespGetFhymHt.h"

#include "RsRows_p.h"

#include <soapcall/ReplyText.h>

namespace wool {

RespGetFhymHt::RespGetFhymHt(QString text)
    : m_text(text)
{
    // These are the running-task reply's columns plus four count columns and two delivery columns.
    // Each element's text lands under the right-hand key.
    static const QVector<RsRows::Key> keys = {
        {"serialnum", "serialnum"},
        {"taskid", "taskid"},
        {"usercode", "usercode"},
        {"pnumfiletype", "pnumfiletype"},
        {"origfilename", "origfilename"},
        {"hmzs", "hmzs"},
        {"zcsl", "zcsl"},
        {"ycsl", "ycsl"},
        {"wzsl", "wzsl"},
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
        {"isdeliver", "isdeliver"},
        {"delivertime", "delivertime"},
    };

    const QVector<ReplyValue::Member> members =
        ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {{"rsCount", &m_rsCount}});
    // The settlement fee is left as the service sends it, so a null fee stays the text "null".
    m_rs = RsRows::read(members, "taskid", keys, &m_rtnCode, &m_rtnMemo);
}

} // namespace wool
