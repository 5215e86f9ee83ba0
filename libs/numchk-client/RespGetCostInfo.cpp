#include "RespGetCostInfo.h"

#include <soapcall/ReplyText.h>

#include <QStringList>

namespace numchk {

RespGetCostInfo::RespGetCostInfo(QString text)
    : m_text(text)
{
    static const QStringList fields = {
        QStringLiteral("serialnum"),
        QStringLiteral("batchid"),
        QStringLiteral("batchtype"),
        QStringLiteral("detail"),
        QStringLiteral("usercode"),
        QStringLiteral("submittime"),
        QStringLiteral("finishtime"),
        QStringLiteral("numcount"),
        QStringLiteral("finishcount"),
        QStringLiteral("price"),
        QStringLiteral("settlefee"),
        QStringLiteral("giftfee"),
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
        } else if (member.name == QLatin1String("sum_settlefee")) {
            m_sumSettleFee = member.value.toString();
        } else {
            for (const QString &field : fields)
                m_rs.insert(field, member.value.member(field).toString());
        }
    }
}

} // namespace numchk
