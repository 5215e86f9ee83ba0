#pragma once

#include "vornlink_global.h"

#include <QString>

namespace vorn {

// Reply of VornLink2::submitZxshTask ("SubmitZxshTask"): on code 1, the new task's "ssid".
class VORNLINK_EXPORT RespSubmitZxshTask
{
public:
    explicit RespSubmitZxshTask(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getSSID() const { return m_ssid; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_ssid;
};

} // namespace vorn
