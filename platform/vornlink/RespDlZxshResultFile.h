#pragma once

#include "vornlink_global.h"

#include <QString>

namespace vorn {

// Reply of VornLink2::dlZxshResultFile ("DlZxshResultFile"): on code 1, the result file's
// "fileName" and its "fileContent" as Base64 text.
class VORNLINK_EXPORT RespDlZxshResultFile
{
public:
    explicit RespDlZxshResultFile(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getFileName() const { return m_fileName; }
    QString getFileContent() const { return m_fileContent; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_fileName;
    QString m_fileContent;
};

} // namespace vorn
