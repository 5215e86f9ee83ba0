#pragma once

#include "vornlink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::getHotAreaUpdateInfo ("GetHotAreaUpdateInfo"): the regions with
// newly added real numbers.
// The records, an array under "rs", with the keys "province", "city", "updatetime", "updatenum".
// getRs(): one value per record under every key ("" where a record lacks one), the
// last record first.
class VORNLINK_EXPORT RespGetHotAreaUpdateInfo : public ListReply
{
public:
    explicit RespGetHotAreaUpdateInfo(QString text);
};

} // namespace vorn
