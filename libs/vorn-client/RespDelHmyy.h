#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::delHmyy ("DelHmyy"): deletion of a reservation.
class VORNLINK_EXPORT RespDelHmyy : public ReplyOutcome
{
public:
    explicit RespDelHmyy(QString text);
};

} // namespace vorn
