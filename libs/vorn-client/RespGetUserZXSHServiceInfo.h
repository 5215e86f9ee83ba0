/*
 * Declares the parsed GetUserZXSHServiceInfo reply: the constructor fills twelve text fields once,
 * with the code and memo going to the ReplyOutcome base, and twelve const getters hand them out
 * unchanged.
 */
#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::getUserZXSHServiceInfo ("GetUserZXSHServiceInfo"): the user's
// self-selected quotas of the month and of each age class (integer texts) and the period
// ("yyyy-MM-dd hh:mm:ss").
class VORNLINK_EXPORT RespGetUserZXSHServiceInfo : public ReplyOutcome
{
public:
    // The text is read here and only here; no setter changes a field afterwards.
    explicit RespGetUserZXSHServiceInfo(QString text);

    QString getMonthDownShzs() const { return m_monthDownShzs; }
    QString getMonthMaxDownShzs() const { return m_monthMaxDownShzs; }
    QString getZxshMonthDownShzs() const { return m_zxshMonthDownShzs; }
    QString getZxshMonthMaxDownShzs() const { return m_zxshMonthMaxDownShzs; }
    QString getZxshMonthDownIn7dayShzs() const { return m_zxshMonthDownIn7dayShzs; }
    QString getZxshMonthMaxDownIn7dayShzs() const { return m_zxshMonthMaxDownIn7dayShzs; }
    QString getZxshMonthDownIn1MonthShzs() const { return m_zxshMonthDownIn1MonthShzs; }
    QString getZxshMonthMaxDownIn1MonthShzs() const { return m_zxshMonthMaxDownIn1MonthShzs; }
    QString getZxshMonthDownIn3MonthShzs() const { return m_zxshMonthDownIn3MonthShzs; }
    QString getZxshMonthMaxDownIn3MonthShzs() const { return m_zxshMonthMaxDownIn3MonthShzs; }
    QString getMonthStartTime() const { return m_monthStartTime; }
    QString getMonthEndTime() const { return m_monthEndTime; }

private:
    // The counts come in pairs, each plain field followed by its Max one, filled from the keys of
    // the same names without the m_ prefix.
    QString m_monthDownShzs;
    QString m_monthMaxDownShzs;
    QString m_zxshMonthDownShzs;
    QString m_zxshMonthMaxDownShzs;
    QString m_zxshMonthDownIn7dayShzs;
    QString m_zxshMonthMaxDownIn7dayShzs;
    QString m_zxshMonthDownIn1MonthShzs;
    QString m_zxshMonthMaxDownIn1MonthShzs;
    QString m_zxshMonthDownIn3MonthShzs;
    QString m_zxshMonthMaxDownIn3MonthShzs;
    // The period bounds stay texts; nothing here parses them as dates.
    QString m_monthStartTime;
    QString m_monthEndTime;
};

} // namespace vorn
