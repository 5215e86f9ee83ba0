/*
 * Parses a GetHvUserBalance reply: code, memo and "rsCount" are read by name, and every other
 * top-level member becomes one row under the five keys below.
 */
#include "RespGetHvUserBlance.h"

#include <soapcall/RecordRowMap.h>
#include <soapcall/ReplyText.h>

namespace sso {

RespGetHvUserBlance::RespGetHvUserBlance(QString text)
    : m_text(text)
{
    static const QStringList keys = {
        QStringLiteral("payid"),
        QStringLiteral("paymoney"),
        QStringLiteral("starttime"),
        QStringLiteral("endtime"),
        QStringLiteral("paytime"),
    };

    const QVector<ReplyValue::Member> records = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
    });
    m_rs = RecordRowMap::read(records, keys, &m_rtnCode, &m_rtnMemo);
}

} // namespace sso
