#include "RespGetChargeInfo.h"

#include <soapcall/RecordRowMap.h>
#include <soapcall/ReplyText.h>

#include <QStringList>

namespace numchk {

RespGetChargeInfo::RespGetChargeInfo(QString text)
    : m_text(text)
{
    static const QStringList fields = {
        QStringLiteral("serialnum"),
        QStringLiteral("chargeid"),
        QStringLiteral("batchtype"),
        QStringLiteral("usercode"),
        QStringLiteral("premoney"),
        QStringLiteral("chargemoney"),
        QStringLiteral("aftermoney"),
        QStringLiteral("chargetime"),
        QStringLiteral("memo"),
        QStringLiteral("discountset"),
        QStringLiteral("pregiftmoney"),
        QStringLiteral("aftergiftmoney"),
        QStringLiteral("giftmoney"),
    };

    const QVector<ReplyValue::Member> records = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
        {"sum_chargemoney", &m_sumChargeMoney},
    });
    m_rs = RecordRowMap::read(records, fields);
}

} // namespace numchk
