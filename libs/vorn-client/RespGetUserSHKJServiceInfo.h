#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::getUserSHKJServiceInfo ("GetUserSHKJServiceInfo"): the user's
// quick-check quota. The counts are integer texts, the period times "yyyy-MM-dd hh:mm:ss".
class VORNLINK_EXPORT RespGetUserSHKJServiceInfo : public ReplyOutcome
{
public:
    explicit RespGetUserSHKJServiceInfo(QString text);

    QString getShkjDaySubmitHmzs() const { return m_shkjDaySubmitHmzs; }
    QString getShkjDayMaxSubmitHmzs() const { return m_shkjDayMaxSubmitHmzs; }
    QString getMonthDownShzs() const { return m_monthDownShzs; }
    QString getMonthMaxDownShzs() const { return m_monthMaxDownShzs; }
    QString getMonthStartTime() const { return m_monthStartTime; }
    QString getMonthEndTime() const { return m_monthEndTime; }

private:
    QString m_shkjDaySubmitHmzs;
    QString m_shkjDayMaxSubmitHmzs;
    QString m_monthDownShzs;
    QString m_monthMaxDownShzs;
    QString m_monthStartTime;
    QString m_monthEndTime;
};

} // namespace vorn
