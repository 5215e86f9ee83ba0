#pragma once

#include "woollink_global.h"

#include <soapcall/ParamReply.h>

#include <QString>

namespace wool {

// A system-parameter reply: the parameters "FhymPnumMinSize", "FhymPnumMaxSize" and
// "FhymPnumPrice" (exact case), each as text. Not the other clients' class of this name.
class WOOLLINK_EXPORT RespGetSysParam : public ParamReply
{
public:
    explicit RespGetSysParam(QString text);

private:
    QString m_text;
};

} // namespace wool
