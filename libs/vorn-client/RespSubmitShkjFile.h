#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::submitShkjFile ("SubmitShkjFile"): code 2 all numbers taken, 1 taken
// with some invalid data (the memo says which); the new record's "ltfid" and "insertTime".
class VORNLINK_EXPORT RespSubmitShkjFile : public ReplyOutcome
{
public:
    explicit RespSubmitShkjFile(QString text);

    QString getLtfid() const { return m_ltfid; }
    QString getInsertTime() const { return m_insertTime; }

private:
    QString m_ltfid;
    QString m_insertTime;
};

} // namespace vorn
