#pragma once

#include "woollink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace wool {

// Reply of WoolLink::SubmitfhymFile ("SubmitfhymFile"): the new check task.
class WOOLLINK_EXPORT RespSubmitFhymFile : public ReplyOutcome
{
public:
    explicit RespSubmitFhymFile(QString text);

    QString getTaskID() const { return m_taskID; }
    // The time the service registered the submission ("inserttime").
    QString getSubmitTime() const { return m_submitTime; }
    // 0 when the reply states none.
    int getSubmitNum() const { return m_submitNum; }

private:
    QString m_text;
    QString m_taskID;
    QString m_submitTime;
    int m_submitNum = 0;
};

} // namespace wool
