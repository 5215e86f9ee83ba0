#pragma once

#include "woollink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace wool {

// Reply of WoolLink::GetCostInfo ("GetCostInfo"): the fees of the check tasks of a period.
// Each element of "rs" with a task id above 0 adds one text under each of its 11 keys,
// newest in front. Not the number-check client's class of this name.
class WOOLLINK_EXPORT RespGetCostInfo : public ListReply
{
public:
    explicit RespGetCostInfo(QString text);

private:
    QString m_text;
    QString m_sumSettleFee;
};

} // namespace wool
