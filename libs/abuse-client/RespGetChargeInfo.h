#pragma once

#include "woollink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace wool {

// Reply of WoolLink::GetChargeInfo ("GetChargeInfo"): the top-ups of a period.
// Each element of "rs" with a charge id above 0 adds one text under each of its 14 keys,
// newest in front. Not the number-check client's class of this name.
class WOOLLINK_EXPORT RespGetChargeInfo : public ListReply
{
public:
    explicit RespGetChargeInfo(QString text);

private:
    QString m_text;
    int m_sumChargeMoney = 0;
};

} // namespace wool
