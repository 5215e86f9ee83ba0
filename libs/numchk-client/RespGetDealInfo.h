#pragma once

#include "numchklink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::getDealInfo ("GetDealInfo"): the batches in progress.
// Every top-level member other than the reply's own values is one record: each adds one
// text under every field name ("" for a field it lacks), newest in front, so row 0 of the
// row map is the last record of the reply.
class NUMCHKLINK_EXPORT RespGetDealInfo : public ListReply
{
public:
    explicit RespGetDealInfo(QString text);

private:
    QString m_text;
};

} // namespace numchk
