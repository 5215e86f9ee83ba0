#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::dlResultFile ("DlResultFile").
class NUMCHKLINK_EXPORT RespDlResultFile
{
public:
    explicit RespDlResultFile(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getFileName() const { return m_fileName; }
    QString getFileContent() const { return m_fileContent; }
    QString getFcEncodeType() const { return m_fcEncodeType; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
    QString m_fileName;
    QString m_fileContent;
    QString m_fcEncodeType;
};

} // namespace numchk
