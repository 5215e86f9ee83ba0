/*
 * Declares the SubmitPnumFile reply. The outcome comes from ReplyOutcome, the batch ID and submit
 * time are kept as text, and the submit count is kept as an integer.
 */
#pragma once

#include "numchklink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::submitPnumFile ("SubmitPnumFile").
class NUMCHKLINK_EXPORT RespSubminPNum : public ReplyOutcome
{
public:
    explicit RespSubminPNum(QString text);

    QString getBatchID() const { return m_batchID; }
    QString getSubmitTime() const { return m_submitTime; }
    int getSubmitNum() const { return m_submitNum; }

private:
    QString m_text;
    QString m_batchID;
    QString m_submitTime;
    // Starts at 0 before read() fills it from "submitNum".
    int m_submitNum = 0;
};

} // namespace numchk
