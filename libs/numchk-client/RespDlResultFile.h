/*
 * Declares the result-file download reply; the constructor stores the file name, content and
 * fcEncodeType as text and decodes nothing, so the content is returned as the service sent it.
 */
#pragma once

#include "numchklink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::dlResultFile ("DlResultFile").
class NUMCHKLINK_EXPORT RespDlResultFile : public ReplyOutcome
{
public:
    explicit RespDlResultFile(QString text);

    QString getFileName() const { return m_fileName; }
    QString getFileContent() const { return m_fileContent; }
    QString getFcEncodeType() const { return m_fcEncodeType; }

private:
    QString m_text;
    QString m_fileName;
    QString m_fileContent;
    QString m_fcEncodeType;
};

} // namespace numchk
