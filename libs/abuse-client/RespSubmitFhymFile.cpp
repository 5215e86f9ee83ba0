/*
 * Parses a submission reply: the outcome code and memo, the task id, "inserttime" as the submit
 * time, and "submitNum".
 */
#include "RespSubmitFhymFile.h"

#include <soapcall/ReplyText.h>

namespace wool {

RespSubmitFhymFile::RespSubmitFhymFile(QString text)
    : m_text(text)
{
    ReplyText(m_text).read(&m_rtnCode, &m_rtnMemo, {
        {"taskid", &m_taskID},
        {"inserttime", &m_submitTime},
        {"submitNum", &m_submitNum},
    });
}

} // namespace wool
