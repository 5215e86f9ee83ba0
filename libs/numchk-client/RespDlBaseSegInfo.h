#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::dlBaseSegInfo ("DlBaseSegInfo").
class NUMCHKLINK_EXPORT RespDlBaseSegInfo
{
public:
    explicit RespDlBaseSegInfo(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getNewVersion() const { return m_newVersion; }
    QString getBaseSegInfo() const { return m_baseSegInfo; }
    QString getFcEncryptParam() const { return m_fcEncryptParam; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_newVersion;
    QString m_text;
    QString m_baseSegInfo;
    QString m_fcEncryptParam;
};

} // namespace numchk
