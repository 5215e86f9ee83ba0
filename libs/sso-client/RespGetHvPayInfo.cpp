/*
 * Parses a GetHvPayInfo reply: code, memo and "rsCount" are read by name, and every other
 * top-level member becomes one payment row under the nine keys below.
 */
#include "RespGetHvPayInfo.h"

#include <soapcall/RecordRowMap.h>
#include <soapcall/ReplyText.h>

namespace sso {

RespGetHvPayInfo::RespGetHvPayInfo(QString text)
    : m_text(text)
{
    static const QStringList keys = {
        QStringLiteral("serialnum"),
        QStringLiteral("payid"),
        QStringLiteral("usercode"),
        QStringLiteral("paymoney"),
        QStringLiteral("starttime"),
        QStringLiteral("endtime"),
        QStringLiteral("paytime"),
        QStringLiteral("payfunc"),
        QStringLiteral("memo"),
    };

    // "rsCount" is claimed by name here, so it is not taken for a row.
    const QVector<ReplyValue::Member> records = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
    });
    m_rs = RecordRowMap::read(records, keys, &m_rtnCode, &m_rtnMemo);
}

} // namespace sso
