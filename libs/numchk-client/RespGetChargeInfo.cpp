#include "RespGetChargeInfo.h"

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
    for (const ReplyValue::Member &member : records) {
        for (const QString &field : fields)
            m_rs.insert(field, member.value.member(field).toString());
    }
}

} // namespace numchk
