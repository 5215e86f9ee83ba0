/*
 * Reads the four quota texts by name in one pass together with the code and memo, so each getter
 * only returns stored text.
 */
#include "RespGetUserJSJCServiceInfo.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespGetUserJSJCServiceInfo::RespGetUserJSJCServiceInfo(QString text)
{
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {
        {"monthDownHmzs", &m_monthDownHmzs},
        {"monthMaxDownHmzs", &m_monthMaxDownHmzs},
        {"daySubmitHmzs", &m_daySubmitHmzs},
        {"dayMaxSubmitHmzs", &m_dayMaxSubmitHmzs},
    });
}

} // namespace vorn
