#pragma once

#include "numchklink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QMap>
#include <QString>

namespace numchk {

// Reply of NumChkLink::getSysParam ("GetSysParam"): the service's parameters
// "srvStatus", "heartBeatTime", "pnumMinSize" and "pnumMaxSize", each as text.
class NUMCHKLINK_EXPORT RespGetNumchkSysParam : public ReplyOutcome
{
public:
    explicit RespGetNumchkSysParam(QString text);

    // No reply fills it: always 0.
    int getRsCount() const { return m_rsCount; }
    QMap<QString, QString> getRs() const { return m_params; }

private:
    QString m_text;
    QMap<QString, QString> m_params;
    int m_rsCount = 0;
};

} // namespace numchk
