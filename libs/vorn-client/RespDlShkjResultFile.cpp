/*
 * Reads the code, the memo and the Base64 "fileContent" text.
 */
#include "RespDlShkjResultFile.h"

#include <soapcall/ReplyText.h>

namespace vorn {

RespDlShkjResultFile::RespDlShkjResultFile(QString text)
{
    ReplyText(text).read(&m_rtnCode, &m_rtnMemo, {{"fileContent", &m_fileContent}});
}

} // namespace vorn
