/*
 * Parses a result-file reply: the outcome code and memo, then the file name, encoded content and
 * encoding type.
 */
#include "RespDlFhymResultFile.h"

#include <soapcall/ReplyText.h>

namespace wool {

RespDlFhymResultFile::RespDlFhymResultFile(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"fileName", &m_fileName},
        {"fileContent", &m_fileContent},
        {"fcEncodeType", &m_fcEncodeType},
    });
}

} // namespace wool
