/*
 * Reads a SubmitZxshTask reply's code, memo and its ssid.
 */
#include "RespSubmitZxshTask.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespSubmitZxshTask::RespSubmitZxshTask(QString text)
{
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {{"ssid", &m_ssid}});
}

} // namespace vorn
