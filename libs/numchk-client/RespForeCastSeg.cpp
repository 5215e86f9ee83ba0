/*
 * Parses the forecast reply into return code, memo and the fcResult text.
 */
#include "RespForeCastSeg.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespForeCastSeg::RespForeCastSeg(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {{"fcResult", &m_fcResult}});
}

} // namespace numchk
