#pragma once

#include "numchklink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::getCostInfo ("GetCostInfo"): the fee records.
// Every top-level member other than the reply's own values is one record: each adds one
// text under every field name ("" for a field it lacks), newest in front, so row 0 of the
// row map is the last record of the reply.
class NUMCHKLINK_EXPORT RespGetCostInfo : public ListReply
{
public:
    explicit RespGetCostInfo(QString text);

private:
    QString m_text;
    QString m_sumSettleFee;
};

} // namespace numchk
