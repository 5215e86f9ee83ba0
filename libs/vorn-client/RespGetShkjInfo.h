#pragma once

#include "vornlink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::getShkjInfo ("GetShkjInfo"): the user's quick-check records;
// code 0 or more is success.
// The records, an array under "rs", with the keys "uqrycode", "detail", "hmzs", "ltf_tj",
// "ltf_list", "forecast_tj", "forecast_list", "inserttime", "finishtime", "dealstatus", "ltfid",
// "memo".
// getRs(): one value per record under every key ("" where a record lacks one), the
// last record first.
class VORNLINK_EXPORT RespGetShkjInfo : public ListReply
{
public:
    explicit RespGetShkjInfo(QString text);
};

} // namespace vorn
