/*
 * Parses a SubmitPnumFile reply, letting ReplyText::read fill the outcome and the batch ID, submit
 * time and submit count by key.
 */
#include "RespSubminPNum.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespSubminPNum::RespSubminPNum(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"batchid", &m_batchID},
        {"submittime", &m_submitTime},
        {"submitNum", &m_submitNum},
    });
}

} // namespace numchk
