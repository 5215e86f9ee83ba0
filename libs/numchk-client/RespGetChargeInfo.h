#pragma once

#include "numchklink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::getChargeInfo ("GetChargeInfo"): the charge records.
// Every top-level member other than the reply's own values is one record: each adds one
// text under every field name ("" for a field it lacks), newest in front, so row 0 of the
// row map is the last record of the reply.
class NUMCHKLINK_EXPORT RespGetChargeInfo : public ListReply
{
public:
    explicit RespGetChargeInfo(QString text);

private:
    QString m_text;
    int m_sumChargeMoney = 0;
};

} // namespace numchk
