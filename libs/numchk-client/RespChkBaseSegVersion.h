#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::chkBaseSegVersion ("chkBaseSegVersion").
class NUMCHKLINK_EXPORT RespChkBaseSegVersion
{
public:
    explicit RespChkBaseSegVersion(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getNewVersion() const { return m_newVersion; }
    QString getNewNumber() const { return m_newNum; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_newVersion;
    QString m_newNum;
    QString m_text;
};

} // namespace numchk
