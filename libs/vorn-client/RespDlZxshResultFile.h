#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::dlZxshResultFile ("DlZxshResultFile"): on code 1, the result file's
// "fileName" and its "fileContent" as Base64 text.
class VORNLINK_EXPORT RespDlZxshResultFile : public ReplyOutcome
{
public:
    explicit RespDlZxshResultFile(QString text);

    QString getFileName() const { return m_fileName; }
    QString getFileContent() const { return m_fileContent; }

private:
    QString m_fileName;
    QString m_fileContent;
};

} // namespace vorn
