#pragma once

#include "vornlink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::getMyHmyyInfo ("GetMyHmyyInfo"): the user's reservations.
// The records, an array under "rs", with the keys "serialnum", "ordid", "province", "city",
// "attennum", "ordtime", "state", "updatetime", "updatenum".
// getRs(): one value per record under every key ("" where a record lacks one), the
// last record first.
class VORNLINK_EXPORT RespGetMyHmyyInfo : public ListReply
{
public:
    explicit RespGetMyHmyyInfo(QString text);
};

} // namespace vorn
