#pragma once

#include "woollink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace wool {

// Reply of WoolLink::DlfhymResultFile ("DlfhymResultFile"): one task's result file.
class WOOLLINK_EXPORT RespDlFhymResultFile : public ReplyOutcome
{
public:
    explicit RespDlFhymResultFile(QString text);

    QString getFileName() const { return m_fileName; }
    // The file as the service encodes it (see getFcEncodeType()).
    QString getFileContent() const { return m_fileContent; }
    QString getFcEncodeType() const { return m_fcEncodeType; }

private:
    QString m_text;
    QString m_fileName;
    QString m_fileContent;
    QString m_fcEncodeType;
};

} // namespace wool
