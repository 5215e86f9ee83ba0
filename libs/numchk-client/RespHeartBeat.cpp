/*
 * Parses a HeartBeat2 reply by walking its top-level members itself, without calling
 * ReplyText::read.
 */
#include "RespHeartBeat.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespHeartBeat::RespHeartBeat(QString text)
    : m_text(text)
{
    const ReplyText reply(m_text);
    // The preset code is the result when no "rtnCode" member is present. A later "rtnCode" member
    // replaces it.
    m_rtnCode = reply.presetCode();
    for (const ReplyValue::Member &member : reply.members()) {
        if (member.name == QLatin1String("rtnCode"))
            m_rtnCode = member.value.toInt32();
        else if (member.name == QLatin1String("refreshParam"))
            m_refreshParam = member.value.toString();
        else if (member.name == QLatin1String("refreshStamp"))
            m_refreshStamp = member.value.toString();
    }
}

} // namespace numchk
