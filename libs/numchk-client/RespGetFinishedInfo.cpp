#include "RespGetFinishedInfo.h"

#include <soapcall/ReplyText.h>

#include <QStringList>

namespace numchk {

RespGetFinishedInfo::RespGetFinishedInfo(QString text)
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
        QStringLiteral("finishtime"),
        QStringLiteral("settlefee"),
        QStringLiteral("giftfee"),
        QStringLiteral("numcount"),
        QStringLiteral("dlcount"),
        QStringLiteral("finishcount"),
        QStringLiteral("optstatus"),
        QStringLiteral("ispass"),
        QStringLiteral("isdeliver"),
        QStringLiteral("delivertime"),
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
            for (const QString &field : fields)
                m_rs.insert(field, member.value.member(field).toString());
        }
    }
}

} // namespace numchk
