#pragma once

#include "vornlink_global.h"

#include <QString>

namespace vorn {

// Reply of VornLink2::submitShkjFile ("SubmitShkjFile"): code 2 all numbers taken, 1 taken
// with some invalid data (the memo says which); the new record's "ltfid" and "insertTime".
class VORNLINK_EXPORT RespSubmitShkjFile
{
public:
    explicit RespSubmitShkjFile(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getLtfid() const { return m_ltfid; }
    QString getInsertTime() const { return m_insertTime; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_ltfid;
    QString m_insertTime;
};

} // namespace vorn
