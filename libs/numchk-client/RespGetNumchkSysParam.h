#pragma once

#include "numchklink_global.h"

#include <soapcall/ParamReply.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::getSysParam ("GetSysParam"): the service's parameters
// "srvStatus", "heartBeatTime", "pnumMinSize" and "pnumMaxSize", each as text. No reply
// fills its count: getRsCount() is always 0.
class NUMCHKLINK_EXPORT RespGetNumchkSysParam : public ParamReply
{
public:
    explicit RespGetNumchkSysParam(QString text);

private:
    QString m_text;
};

} // namespace numchk
