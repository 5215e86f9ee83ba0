#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace vorn {

// Reply of VornLink2::dlShkjResultFile ("DlShkjResultFile"): on code 1, "fileContent",
// the result zip file as Base64 text.
class VORNLINK_EXPORT RespDlShkjResultFile : public ReplyOutcome
{
public:
    explicit RespDlShkjResultFile(QString text);

    QString getFileContent() const { return m_fileContent; }

private:
    QString m_fileContent;
};

} // namespace vorn
