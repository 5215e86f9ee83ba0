#pragma once

#include "ssolink_global.h"

#include <soapcall/ParamReply.h>

#include <QString>

namespace sso {

// Reply of SsoLink::getSysParam ("GetSysParam"): the account service's parameters for the
// client. Only the ten names below are kept, each once, as text ("srvStatus",
// "srvPushStartInfo", "srvPushPayInfo", "srvPushTrsfInfo", "forceLogOn", "minClientVer",
// "heartBeatTime", "usrPayCtrl", "usrPayUrl", "usrtrsfCtrl"); a name the reply lacks has no
// entry.
class SSOLINK_EXPORT RespGetSysParam : public ParamReply
{
public:
    explicit RespGetSysParam(QString text);

private:
    QString m_text;
};

} // namespace sso
