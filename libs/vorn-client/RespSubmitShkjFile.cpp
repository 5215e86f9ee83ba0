/*
 * Reads a SubmitShkjFile reply's code and memo plus its ltfid and insertTime texts.
 */
#include "RespSubmitShkjFile.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespSubmitShkjFile::RespSubmitShkjFile(QString text)
{
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {
        {"ltfid", &m_ltfid},
        {"insertTime", &m_insertTime},
    });
}

} // namespace vorn
