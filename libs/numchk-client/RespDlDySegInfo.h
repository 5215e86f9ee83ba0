#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::dlDySegInfo ("DlDySegInfo").
class NUMCHKLINK_EXPORT RespDlDySegInfo
{
public:
    explicit RespDlDySegInfo(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getSegChkInfo() const { return m_segChkInfo; }
    QString getFcEncryptParam() const { return m_fcEncryptParam; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
    QString m_segChkInfo;
    QString m_fcEncryptParam;
};

} // namespace numchk
