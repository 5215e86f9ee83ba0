/*
 * Holds one reply's code, memo and four quota counts, all filled in the constructor and read-only
 * afterwards.
 */
#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink::getUserJSJCServiceInfo ("GetUserJSJCServiceInfo"): the user's
// recommendation quota; integer texts.
class VORNLINK_EXPORT RespGetUserJSJCServiceInfo : public ReplyOutcome
{
public:
    explicit RespGetUserJSJCServiceInfo(QString text);

    // The counts are texts: compared as text, "12" sorts after "100", so convert them with toInt()
    // before comparing a count with its maximum.
    QString getMonthDownHmzs() const { return m_monthDownHmzs; }
    QString getMonthMaxDownHmzs() const { return m_monthMaxDownHmzs; }
    QString getDaySubmitHmzs() const { return m_daySubmitHmzs; }
    QString getDayMaxSubmitHmzs() const { return m_dayMaxSubmitHmzs; }

private:
    QString m_monthDownHmzs;
    QString m_monthMaxDownHmzs;
    QString m_daySubmitHmzs;
    QString m_dayMaxSubmitHmzs;
};

} // namespace vorn
