#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::userServiceVerify ("UserServiceVerify"): whether the paid
// operation may go on; a code below 1 refuses, with the reason in the memo.
class VORNLINK_EXPORT RespUserServiceVerify : public ReplyOutcome
{
public:
    explicit RespUserServiceVerify(QString text);
};

} // namespace vorn
