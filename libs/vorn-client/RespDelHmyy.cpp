/*
 * Reads only the reply's code and memo; nothing else is kept.
 */
#include "RespDelHmyy.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespDelHmyy::RespDelHmyy(QString text)
{
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo);
}

} // namespace vorn
