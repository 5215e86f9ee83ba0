#include "RespSubminPNum.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespSubminPNum::RespSubminPNum(QString text)
    : m_text(text)
{
    const ReplyText reply(m_text);
    m_rtnCode = reply.presetCode();
    m_rtnMemo = reply.presetMemo();
    for (const ReplyValue::Member &member : reply.members()) {
        if (member.name == QLatin1String("rtnCode"))
            m_rtnCode = member.value.toInt32();
        else if (member.name == QLatin1String("rtnMemo"))
            m_rtnMemo = member.value.toString();
        else if (member.name == QLatin1String("batchid"))
            m_batchID = member.value.toString();
        else if (member.name == QLatin1String("submittime"))
            m_submitTime = member.value.toString();
        else if (member.name == QLatin1String("submitNum"))
            m_submitNum = member.value.toInt32();
    }
}

} // namespace numchk
