#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QMap>
#include <QString>

namespace sso {

// Reply of SsoLink::getSysParam ("GetSysParam"): the account service's parameters for the
// client. Only the ten names below are kept, each once, as text ("srvStatus",
// "srvPushStartInfo", "srvPushPayInfo", "srvPushTrsfInfo", "forceLogOn", "minClientVer",
// "heartBeatTime", "usrPayCtrl", "usrPayUrl", "usrtrsfCtrl"); a name the reply lacks has no
// entry.
class SSOLINK_EXPORT RespGetSysParam : public ReplyOutcome
{
public:
    explicit RespGetSysParam(QString text);

    // The count the service states (0 without one).
    int getRsCount() const { return m_rsCount; }
    QMap<QString, QString> getRs() const { return m_params; }

private:
    QString m_text;
    QMap<QString, QString> m_params;
    int m_rsCount = 0;
};

} // namespace sso
