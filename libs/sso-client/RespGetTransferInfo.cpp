/*
 * Parses a GetTransferInfo reply into "rsCount", the summed transfer money, and one row per
 * remaining top-level member under the eight transfer keys.
 */
#include "RespGetTransferInfo.h"

#include <soapcall/RecordRowMap.h>
#include <soapcall/ReplyText.h>

namespace sso {

RespGetTransferInfo::RespGetTransferInfo(QString text)
    : m_text(text)
{
    static const QStringList keys = {
        QStringLiteral("serialnum"),
        QStringLiteral("trsfid"),
        QStringLiteral("sndsysname"),
        QStringLiteral("rcvsysname"),
        QStringLiteral("trsfmoney"),
        QStringLiteral("trsftime"),
        QStringLiteral("trsftype"),
        QStringLiteral("trsfmemo"),
    };

    // "sum_trsfmoney" is claimed by name here, so it is not taken for a transfer row.
    const QVector<ReplyValue::Member> records = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
        {"sum_trsfmoney", &m_sumTransferMoney},
    });
    m_rs = RecordRowMap::read(records, keys, &m_rtnCode, &m_rtnMemo);
}

} // namespace sso
