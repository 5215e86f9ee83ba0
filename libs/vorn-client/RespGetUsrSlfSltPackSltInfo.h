#pragma once

#include "vornlink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::getUsrSlfSltPackSltInfo ("GetUsrSlfSltPackSltInfo"): the packs the
// user has selected.
// The records, an array under "rs", with the keys "province", "city", "packno", "inserttime".
// getRs(): one value per record under every key ("" where a record lacks one), the
// last record first.
class VORNLINK_EXPORT RespGetUsrSlfSltPackSltInfo : public ListReply
{
public:
    explicit RespGetUsrSlfSltPackSltInfo(QString text);
};

} // namespace vorn
