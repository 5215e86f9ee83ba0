/*
 * Parses the GetDySeg reply by scanning its members directly rather than through named fields:
 * each known name overwrites its field, and unknown names are ignored.
 */
#include "RespGetSegDyInfo.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespGetSegDyInfo::RespGetSegDyInfo(QString text)
    : m_text(text)
{
    const ReplyText reply(m_text);
    // The preset code and memo stand unless the reply itself has rtnCode or rtnMemo members.
    m_rtnCode = reply.presetCode();
    m_rtnMemo = reply.presetMemo();
    // Members are taken in order, so a name repeated in the reply leaves its last value.
    for (const ReplyValue::Member &member : reply.members()) {
        if (member.name == QLatin1String("rtnCode"))
            m_rtnCode = member.value.toInt32();
        else if (member.name == QLatin1String("rtnMemo"))
            m_rtnMemo = member.value.toString();
        else if (member.name == QLatin1String("segChkInfo"))
            m_segChkInfo = member.value.toString();
        else if (member.name == QLatin1String("fcEncryptParam"))
            m_fcEncryptParam = member.value.toString();
    }
}

} // namespace numchk
