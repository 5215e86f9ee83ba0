/*
 * Reads twelve quota texts by name together with the code and memo, in one pass. Each key must
 * match the reply's member name exactly, since the table pairs every key with the member it fills;
 * the pairs run as four age classes, then the monthly totals of both kinds.
 */
#include "RespGetUserSHXZServiceInfo.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespGetUserSHXZServiceInfo::RespGetUserSHXZServiceInfo(QString text)
{
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {
        {"zxshMonthDownIn7dayShzs", &m_zxshMonthDownIn7dayShzs},
        {"zxshMonthMaxDownIn7dayShzs", &m_zxshMonthMaxDownIn7dayShzs},
        {"zxshMonthDownIn1MonthShzs", &m_zxshMonthDownIn1MonthShzs},
        {"zxshMonthMaxDownIn1MonthShzs", &m_zxshMonthMaxDownIn1MonthShzs},
        {"zxshMonthDownIn3MonthShzs", &m_zxshMonthDownIn3MonthShzs},
        {"zxshMonthMaxDownIn3MonthShzs", &m_zxshMonthMaxDownIn3MonthShzs},
        {"zxshMonthDownIn6MonthShzs", &m_zxshMonthDownIn6MonthShzs},
        {"zxshMonthMaxDownIn6MonthShzs", &m_zxshMonthMaxDownIn6MonthShzs},
        {"zxshMonthDownShzs", &m_zxshMonthDownShzs},
        {"zxshMonthMaxDownShzs", &m_zxshMonthMaxDownShzs},
        {"monthDownShzs", &m_monthDownShzs},
        {"monthMaxDownShzs", &m_monthMaxDownShzs},
    });
}

} // namespace vorn
