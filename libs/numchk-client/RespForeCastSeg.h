#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::forecastSeg ("Forecast").
class NUMCHKLINK_EXPORT RespForeCastSeg
{
public:
    explicit RespForeCastSeg(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getFcResult() const { return m_fcResult; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
    QString m_fcResult;
};

} // namespace numchk
