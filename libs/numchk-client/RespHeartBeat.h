/*
 * Declares the HeartBeat2 reply class, which keeps its own code field rather than deriving from
 * ReplyOutcome.
 */
#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::heartBeat ("HeartBeat2"). Keeps no memo.
class NUMCHKLINK_EXPORT RespHeartBeat
{
public:
    explicit RespHeartBeat(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRefreshParam() const { return m_refreshParam; }
    QString getRefreshStamp() const { return m_refreshStamp; }

private:
    QString m_text;
    // Has no initializer, because the constructor always sets it from presetCode() first.
    int m_rtnCode;
    QString m_refreshParam;
    QString m_refreshStamp;
};

} // namespace numchk
