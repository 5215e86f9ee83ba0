/*
 * Declares the base-segment download reply; the constructor copies three named reply members into
 * text fields, and the getters return them unchanged, with no decoding of the Base64 archive.
 */
#pragma once

#include "numchklink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::dlBaseSegInfo ("DlBaseSegInfo").
class NUMCHKLINK_EXPORT RespDlBaseSegInfo : public ReplyOutcome
{
public:
    explicit RespDlBaseSegInfo(QString text);

    QString getNewVersion() const { return m_newVersion; }
    QString getBaseSegInfo() const { return m_baseSegInfo; }
    QString getFcEncryptParam() const { return m_fcEncryptParam; }

private:
    QString m_newVersion;
    QString m_text;
    QString m_baseSegInfo;
    QString m_fcEncryptParam;
};

} // namespace numchk
