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

    const ReplyText reply(m_text);
    m_rtnCode = reply.presetCode();
    m_rtnMemo = reply.presetMemo();
    for (const ReplyValue::Member &member : reply.members()) {
        if (member.name == QLatin1String("rtnCode")) {
            m_rtnCode = member.value.toInt32();
        } else if (member.name == QLatin1String("rtnMemo")) {
            m_rtnMemo = member.value.toString();
        } else if (member.name == QLatin1String("rsCount")) {
            m_rsCount = member.value.toInt32();
        } else if (member.name == QLatin1String("sum_chargemoney")) {
            m_sumChargeMoney = member.value.toInt32();
        } else {
            for (const QString &field : fields)
                m_rs.insert(field, member.value.member(field).toString());
        }
    }
}

} // namespace numchk
