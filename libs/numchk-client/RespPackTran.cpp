/*
 * Parses a PackTran reply. The code and memo start from the text's preset values and are replaced
 * by top-level "rtnCode" and "rtnMemo" members when present. Other members are ignored.
 */
#include "RespPackTran.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespPackTran::RespPackTran(QString text)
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
    }
}

} // namespace numchk
