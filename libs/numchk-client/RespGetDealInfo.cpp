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
        } else {
            for (const QString &field : fields) {
                QString value = member.value.member(field).toString();
                // The service sends null for a fee not yet settled.
                if (field == QLatin1String("settlefee") && value == QLatin1String("null"))
                    value.clear();
                m_rs.insert(field, value);
            }
        }
    }
}

} // namespace numchk
