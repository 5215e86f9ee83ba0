/*
 * Parses the in-progress batch reply into rows over sixteen field names, then blanks every
 * settlefee text that the service sent as null.
 */
#include "RespGetDealInfo.h"

#include <soapcall/RecordRowMap.h>
#include <soapcall/ReplyText.h>

#include <QStringList>

namespace numchk {

RespGetDealInfo::RespGetDealInfo(QString text)
    : m_text(text)
{
    static const QStringList fields = {
        "serialnum", "batchid", "batchtype", "detail", "resulttj", "usercode", "submittime",
        "tftime", "vftime", "isverify", "settlefee", "giftfee", "numcount", "dlcount",
        "finishcount", "optstatus",
    };

    const QVector<ReplyValue::Member> records = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
    });
    m_rs = RecordRowMap::read(records, fields, &m_rtnCode, &m_rtnMemo);
    // The service sends null for a fee not yet settled.
    const QString settleFee = QStringLiteral("settlefee");
    // QMultiMap keeps equal keys adjacent, so walking from find() until the key changes visits
    // every settlefee row and no other; e.g. rows "null" and "12" become "" and "12".
    for (auto it = m_rs.find(settleFee); it != m_rs.end() && it.key() == settleFee; ++it) {
        // Compared as exact text: "NULL" or " null" stays as it is.
        if (*it == QLatin1String("null"))
            it->clear();
    }
}

} // namespace numchk
