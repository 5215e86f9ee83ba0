#pragma once

#include "ssolink_global.h"

#include <QString>

namespace sso {

// Reply of SsoLink::getServerTime ("GetServerTime"): "serverTime", the service's current time, as text; empty when the reply has none.
class SSOLINK_EXPORT RespGetServerTime
{
public:
    explicit RespGetServerTime(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getServerTime() const { return m_serverTime; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_serverTime;
    QString m_text;
};

} // namespace sso
