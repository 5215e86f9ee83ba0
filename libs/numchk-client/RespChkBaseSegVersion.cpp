#include "RespChkBaseSegVersion.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespChkBaseSegVersion::RespChkBaseSegVersion(QString text)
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
        else if (member.name == QLatin1String("newVersion"))
            m_newVersion = member.value.toString();
        else if (member.name == QLatin1String("newNum"))
            m_newNum = member.value.toString();
    }
}

} // namespace numchk
