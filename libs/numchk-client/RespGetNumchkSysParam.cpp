#include "RespGetNumchkSysParam.h"

#include <soapcall/ReplyText.h>

#include <QStringList>

namespace numchk {

RespGetNumchkSysParam::RespGetNumchkSysParam(QString text)
    : m_text(text)
{
    static const QStringList names = {
        QStringLiteral("srvStatus"),
        QStringLiteral("heartBeatTime"),
        QStringLiteral("pnumMinSize"),
        QStringLiteral("pnumMaxSize"),
    };

    const ReplyText reply(m_text);
    m_rtnCode = reply.presetCode();
    m_rtnMemo = reply.presetMemo();
    for (const ReplyValue::Member &member : reply.members()) {
        if (member.name == QLatin1String("rtnCode"))
            m_rtnCode = member.value.toInt32();
        else if (member.name == QLatin1String("rtnMemo"))
            m_rtnMemo = member.value.toString();
        else if (names.contains(member.name))
            m_params.insert(member.name, member.value.toString());
    }
}

} // namespace numchk
