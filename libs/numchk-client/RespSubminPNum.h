#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::submitPnumFile ("SubmitPnumFile").
class NUMCHKLINK_EXPORT RespSubminPNum
{
public:
    explicit RespSubminPNum(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getBatchID() const { return m_batchID; }
    QString getSubmitTime() const { return m_submitTime; }
    int getSubmitNum() const { return m_submitNum; }

private:
    QString m_text;
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_batchID;
    QString m_submitTime;
    int m_submitNum = 0;
};

} // namespace numchk
