/*
 * Parses a merge reply: the outcome code and memo, plus the merged file's "fileHash".
 */
#include "RespPackMerge.h"

#include <soapcall/ReplyText.h>

namespace wool {

RespPackMerge::RespPackMerge(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {{"fileHash", &m_fileHash}});
}

} // namespace wool
