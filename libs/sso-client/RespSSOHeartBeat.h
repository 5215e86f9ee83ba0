/*
 * Holds a HeartBeat reply's code and two refresh texts, all parsed once by the constructor. The
 * class has no base, so it supplies its own getRtnCode.
 */
#pragma once

#include "ssolink_global.h"

#include <QString>

namespace sso {

// Reply of SsoLink::heartBeat ("HeartBeat"). Keeps no memo.
class SSOLINK_EXPORT RespSSOHeartBeat
{
public:
    explicit RespSSOHeartBeat(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRefreshParam() const { return m_refreshParam; }
    QString getRefreshStamp() const { return m_refreshStamp; }

private:
    QString m_text;
    int m_rtnCode;
    QString m_refreshParam;
    QString m_refreshStamp;
};

} // namespace sso
