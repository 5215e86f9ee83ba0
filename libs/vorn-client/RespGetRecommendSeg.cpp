/*
 * Reads the code, the memo and the Base64 "segRecInfo" text.
 */
#include "RespGetRecommendSeg.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespGetRecommendSeg::RespGetRecommendSeg(QString text)
{
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {{"segRecInfo", &m_segRecInfo}});
}

} // namespace vorn
