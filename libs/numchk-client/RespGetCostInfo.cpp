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

    const QVector<ReplyValue::Member> records = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
        {"sum_settlefee", &m_sumSettleFee},
    });
    for (const ReplyValue::Member &member : records) {
        for (const QString &field : fields)
            m_rs.insert(field, member.value.member(field).toString());
    }
}

} // namespace numchk
