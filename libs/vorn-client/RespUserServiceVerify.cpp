/*
 * Reads only the code and memo of a UserServiceVerify reply.
 */
#include "RespUserServiceVerify.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespUserServiceVerify::RespUserServiceVerify(QString text)
{
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo);
}

} // namespace vorn
