/*
 * Reads the code, the memo, the four quick-check counts and the period's start and end times by
 * name in one pass.
 */
#include "RespGetUserSHKJServiceInfo.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespGetUserSHKJServiceInfo::RespGetUserSHKJServiceInfo(QString text)
{
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {
        {"shkjDaySubmitHmzs", &m_shkjDaySubmitHmzs},
        {"shkjDayMaxSubmitHmzs", &m_shkjDayMaxSubmitHmzs},
        {"monthDownShzs", &m_monthDownShzs},
        {"monthMaxDownShzs", &m_monthMaxDownShzs},
        {"monthStartTime", &m_monthStartTime},
        {"monthEndTime", &m_monthEndTime},
    });
}

} // namespace vorn
