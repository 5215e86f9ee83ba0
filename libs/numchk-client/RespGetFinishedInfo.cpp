/*
 * Parses the finished-batch reply: return code, memo and rsCount, then every other member as a row
 * over seventeen field names.
 */
#include "RespGetFinishedInfo.h"

#include <soapcall/RecordRowMap.h>
#include <soapcall/ReplyText.h>

#include <QStringList>

namespace numchk {

RespGetFinishedInfo::RespGetFinishedInfo(QString text)
    : m_text(text)
{
    static const QStringList fields = {
        "serialnum", "batchid", "batchtype", "detail", "resulttj", "usercode", "submittime",
        "finishtime", "settlefee", "giftfee", "numcount", "dlcount", "finishcount", "optstatus",
        "ispass", "isdeliver", "delivertime",
    };

    const QVector<ReplyValue::Member> records = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
    });
    // Unlike the deal reply, a settlefee sent as null is kept here as the text "null".
    m_rs = RecordRowMap::read(records, fields, &m_rtnCode, &m_rtnMemo);
}

} // namespace numchk
