/*
 * Reads the code, the memo, and the result file's name and Base64 content.
 */
#include "RespDlZxshResultFile.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespDlZxshResultFile::RespDlZxshResultFile(QString text)
{
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {
        {"fileName", &m_fileName},
        {"fileContent", &m_fileContent},
    });
}

} // namespace vorn
