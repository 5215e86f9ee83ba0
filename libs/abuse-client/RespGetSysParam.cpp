#include "RespGetSysParam.h"

#include <soapcall/ReplyText.h>

#include <QStringList>

namespace wool {

RespGetSysParam::RespGetSysParam(QString text)
    : m_text(text)
{
    static const QStringList names = {
        QStringLiteral("FhymPnumMinSize"),
        QStringLiteral("FhymPnumMaxSize"),
        QStringLiteral("FhymPnumPrice"),
    };

    for (const ReplyValue::Member &member :
         ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {{"rsCount", &m_rsCount}})) {
        if (names.contains(member.name))
            m_params.insert(member.name, member.value.toString());
    }
}

} // namespace wool
