/*
 * Parses the GetUserZXSHServiceInfo reply text: one ReplyText read fills the inherited code and
 * memo and copies each listed key into the member of the same name with an m_ prefix.
 */
#include "RespGetUserZXSHServiceInfo.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespGetUserZXSHServiceInfo::RespGetUserZXSHServiceInfo(QString text)
{
    // Each pair ties a reply key to its member, so a new field needs both a member and a pair
    // here.
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {
        {"monthDownShzs", &m_monthDownShzs},
        {"monthMaxDownShzs", &m_monthMaxDownShzs},
        {"zxshMonthDownShzs", &m_zxshMonthDownShzs},
        {"zxshMonthMaxDownShzs", &m_zxshMonthMaxDownShzs},
        {"zxshMonthDownIn7dayShzs", &m_zxshMonthDownIn7dayShzs},
        {"zxshMonthMaxDownIn7dayShzs", &m_zxshMonthMaxDownIn7dayShzs},
        {"zxshMonthDownIn1MonthShzs", &m_zxshMonthDownIn1MonthShzs},
        {"zxshMonthMaxDownIn1MonthShzs", &m_zxshMonthMaxDownIn1MonthShzs},
        {"zxshMonthDownIn3MonthShzs", &m_zxshMonthDownIn3MonthShzs},
        {"zxshMonthMaxDownIn3MonthShzs", &m_zxshMonthMaxDownIn3MonthShzs},
        {"monthStartTime", &m_monthStartTime},
        {"monthEndTime", &m_monthEndTime},
    });
}

} // namespace vorn
