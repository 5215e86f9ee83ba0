/*
 * Reads the code, the memo and the Base64 "segInfo" text.
 */
#include "RespGetSegRealPnumInfo.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespGetSegRealPnumInfo::RespGetSegRealPnumInfo(QString text)
{
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {{"segInfo", &m_segInfo}});
}

} // namespace vorn
