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

    for (const ReplyValue::Member &member : ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo)) {
        if (names.contains(member.name))
            m_params.insert(member.name, member.value.toString());
    }
}

} // namespace numchk
