#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::cancelBatch ("CancelBatch").
class NUMCHKLINK_EXPORT RespCancelBatch
{
public:
    explicit RespCancelBatch(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }

private:
    QString m_text;
    int m_rtnCode;
    QString m_rtnMemo;
};

} // namespace numchk
