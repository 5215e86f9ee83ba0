#pragma once

#include "woollink_global.h"

#include <QString>

namespace wool {

// Reply of WoolLink::DlfhymResultFile ("DlfhymResultFile"): one task's result file.
class WOOLLINK_EXPORT RespDlFhymResultFile
{
public:
    explicit RespDlFhymResultFile(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getFileName() const { return m_fileName; }
    // The file as the service encodes it (see getFcEncodeType()).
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

} // namespace wool
