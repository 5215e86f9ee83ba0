#include "RespGetDealInfo.h"

#include <soapcall/ReplyText.h>

#include <QStringList>

namespace numchk {

RespGetDealInfo::RespGetDealInfo(QString text)
    : m_text(text)
{
    static const QStringList fields = {
        QStringLiteral("serialnum"),
        QStringLiteral("batchid"),
        QStringLiteral("batchtype"),
        QStringLiteral("detail"),
        QStringLiteral("resulttj"),
        QStringLiteral("usercode"),
        QStringLiteral("submittime"),
        QStringLiteral("tftime"),
        QStringLiteral("vftime"),
        QStringLiteral("isverify"),
        QStringLiteral("settlefee"),
        QStringLiteral("giftfee"),
        QStringLiteral("numcount"),
        QStringLiteral("dlcount"),
        QStringLiteral("finishcount"),
        QStringLiteral("optstatus"),
    };

    const QVector<ReplyValue::Member> records = ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"rsCount", &m_rsCount},
    });
    for (const ReplyValue::Member &member : records) {
        for (const QString &field : fields) {
            QString value = member.value.member(field).toString();
            // The service sends null for a fee not yet settled.
            if (field == QLatin1String("settlefee") && value == QLatin1String("null"))
                value.clear();
            m_rs.insert(field, value);
        }
    }
}

} // namespace numchk
