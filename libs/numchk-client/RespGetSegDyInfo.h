/*
 * Declares the GetDySeg reply; it exposes the same two fields as the DlDySegInfo reply, segChkInfo
 * and fcEncryptParam, each returned as the text the constructor stored.
 */
#pragma once

#include "numchklink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::getDySegInfo ("GetDySeg").
class NUMCHKLINK_EXPORT RespGetSegDyInfo : public ReplyOutcome
{
public:
    explicit RespGetSegDyInfo(QString text);

    QString getSegChkInfo() const { return m_segChkInfo; }
    QString getFcEncryptParam() const { return m_fcEncryptParam; }

private:
    QString m_text;
    QString m_segChkInfo;
    QString m_fcEncryptParam;
};

} // namespace numchk
