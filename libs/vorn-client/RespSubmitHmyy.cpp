/*
 * Reads only the code and memo of a SubmitHmyy reply.
 */
#include "RespSubmitHmyy.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespSubmitHmyy::RespSubmitHmyy(QString text)
{
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo);
}

} // namespace vorn
