/*
 * Parses a GetSysParam reply: code, memo and "rsCount" are read by name, and from the remaining
 * members ReplyParams::pick keeps only the ten names listed below.
 */
#include "RespGetSysParam.h"

#include <soapcall/ReplyParams.h>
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

    // The read runs first and fills the code, the memo and "rsCount"; pick sees only the members
    // that are left.
    m_params = ReplyParams::pick(
            ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {{"rsCount", &m_rsCount}}), names);
}

} // namespace sso
