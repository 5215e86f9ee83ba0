#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::submitZxshTask ("SubmitZxshTask"): on code 1, the new task's "ssid".
class VORNLINK_EXPORT RespSubmitZxshTask : public ReplyOutcome
{
public:
    explicit RespSubmitZxshTask(QString text);

    QString getSSID() const { return m_ssid; }

private:
    QString m_ssid;
};

} // namespace vorn
