#pragma once

#include "vornlink_global.h"

#include <QString>

namespace vorn {

// Reply of VornLink2::dlShkjResultFile ("DlShkjResultFile"): on code 1, "fileContent",
// the result zip file as Base64 text.
class VORNLINK_EXPORT RespDlShkjResultFile
{
public:
    explicit RespDlShkjResultFile(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getFileContent() const { return m_fileContent; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_fileContent;
};

} // namespace vorn
