#include "RespGetSysParam.h"

#include <soapcall/ReplyText.h>

#include <QStringList>

namespace sso {

RespGetSysParam::RespGetSysParam(QString text)
    : m_text(text)
{
    static const QStringList names = {
        QStringLiteral("srvStatus"),
        QStringLiteral("srvPushStartInfo"),
        QStringLiteral("srvPushPayInfo"),
        QStringLiteral("srvPushTrsfInfo"),
        QStringLiteral("forceLogOn"),
        QStringLiteral("minClientVer"),
        QStringLiteral("heartBeatTime"),
        QStringLiteral("usrPayCtrl"),
        QStringLiteral("usrPayUrl"),
        QStringLiteral("usrtrsfCtrl"),
    };

    const QVector<ReplyValue::Member> others =
            ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {{"rsCount", &m_rsCount}});
    for (const ReplyValue::Member &member : others) {
        if (names.contains(member.name))
            m_params.insert(member.name, member.value.toString());
    }
}

} // namespace sso
