/*
 * Declares the dynamic-segment download reply, whose getters hand back segChkInfo and
 * fcEncryptParam exactly as the constructor read them, undecoded.
 */
#pragma once

#include "numchklink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::dlDySegInfo ("DlDySegInfo").
class NUMCHKLINK_EXPORT RespDlDySegInfo : public ReplyOutcome
{
public:
    explicit RespDlDySegInfo(QString text);

    QString getSegChkInfo() const { return m_segChkInfo; }
    QString getFcEncryptParam() const { return m_fcEncryptParam; }

private:
    QString m_text;
    QString m_segChkInfo;
    QString m_fcEncryptParam;
};

} // namespace numchk
