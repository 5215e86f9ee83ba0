/*
 * Holds one reply's code, memo and twelve download-quota texts, set once in the constructor; no
 * setter exists, so the object does not change after construction.
 */
#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::getUserSHXZServiceInfo ("GetUserSHXZServiceInfo"): the user's
// real-number download quotas of the month, by age class of the self-selected numbers, of the
// quick check and of the monthly package; integer texts.
class VORNLINK_EXPORT RespGetUserSHXZServiceInfo : public ReplyOutcome
{
public:
    explicit RespGetUserSHXZServiceInfo(QString text);

    // The first eight getters come in count-and-maximum pairs, one pair per age class: 7 days, 1
    // month, 3 months and 6 months.
    QString getZxshMonthDownIn7dayShzs() const { return m_zxshMonthDownIn7dayShzs; }
    QString getZxshMonthMaxDownIn7dayShzs() const { return m_zxshMonthMaxDownIn7dayShzs; }
    QString getZxshMonthDownIn1MonthShzs() const { return m_zxshMonthDownIn1MonthShzs; }
    QString getZxshMonthMaxDownIn1MonthShzs() const { return m_zxshMonthMaxDownIn1MonthShzs; }
    QString getZxshMonthDownIn3MonthShzs() const { return m_zxshMonthDownIn3MonthShzs; }
    QString getZxshMonthMaxDownIn3MonthShzs() const { return m_zxshMonthMaxDownIn3MonthShzs; }
    QString getZxshMonthDownIn6MonthShzs() const { return m_zxshMonthDownIn6MonthShzs; }
    QString getZxshMonthMaxDownIn6MonthShzs() const { return m_zxshMonthMaxDownIn6MonthShzs; }
    // This pair covers the whole month of self-selected downloads, apart from the age classes
    // above.
    QString getZxshMonthDownShzs() const { return m_zxshMonthDownShzs; }
    QString getZxshMonthMaxDownShzs() const { return m_zxshMonthMaxDownShzs; }
    // This pair belongs to the monthly package and not to the self-selected classes.
    QString getMonthDownShzs() const { return m_monthDownShzs; }
    QString getMonthMaxDownShzs() const { return m_monthMaxDownShzs; }

private:
    // All twelve are texts. QString::toInt() returns 0 for an empty text and sets ok to false, so
    // check ok to tell a missing count from a count of 0.
    QString m_zxshMonthDownIn7dayShzs;
    QString m_zxshMonthMaxDownIn7dayShzs;
    QString m_zxshMonthDownIn1MonthShzs;
    QString m_zxshMonthMaxDownIn1MonthShzs;
    QString m_zxshMonthDownIn3MonthShzs;
    QString m_zxshMonthMaxDownIn3MonthShzs;
    QString m_zxshMonthDownIn6MonthShzs;
    QString m_zxshMonthMaxDownIn6MonthShzs;
    QString m_zxshMonthDownShzs;
    QString m_zxshMonthMaxDownShzs;
    QString m_monthDownShzs;
    QString m_monthMaxDownShzs;
};

} // namespace vorn
