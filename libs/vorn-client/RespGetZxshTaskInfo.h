#pragma once

#include "vornlink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::getZxshTaskInfo ("GetZxshTaskInfo"): the user's self-selected tasks.
// The records, an array under "rs", with the keys "ssid", "dealstatus", "province", "city",
// "updatedays", "isp", "neednum", "rpnum", "inserttime", "finishtime".
// getRs(): one value per record under every key ("" where a record lacks one), the
// last record first.
class VORNLINK_EXPORT RespGetZxshTaskInfo : public ListReply
{
public:
    explicit RespGetZxshTaskInfo(QString text);
};

} // namespace vorn
