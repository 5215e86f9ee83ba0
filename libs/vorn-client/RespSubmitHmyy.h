#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::submitHmyy ("SubmitHmyy"): a reservation of a region.
class VORNLINK_EXPORT RespSubmitHmyy : public ReplyOutcome
{
public:
    explicit RespSubmitHmyy(QString text);
};

} // namespace vorn
