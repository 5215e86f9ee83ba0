/*
 * Parses the result-file download reply: return code, memo, and the file's name, content and
 * encoding type.
 */
#include "RespDlResultFile.h"

#include <soapcall/ReplyText.h>

namespace numchk {

RespDlResultFile::RespDlResultFile(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"fileName", &m_fileName},
        {"fileContent", &m_fileContent},
        {"fcEncodeType", &m_fcEncodeType},
    });
}

} // namespace numchk
