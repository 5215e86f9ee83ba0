#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace sso {

// Reply of SsoLink::getServerTime ("GetServerTime"): "serverTime", the service's current time, as text; empty when the reply has none.
class SSOLINK_EXPORT RespGetServerTime : public ReplyOutcome
{
public:
    explicit RespGetServerTime(QString text);

    QString getServerTime() const { return m_serverTime; }

private:
    QString m_serverTime;
    QString m_text;
};

} // namespace sso
