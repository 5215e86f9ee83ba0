/*
 * Declares the version-check reply; the constructor fills the new version and number from the
 * reply's newVersion and newNum members, and the getters return them as that text.
 */
#pragma once

#include "numchklink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace numchk {

// Reply of NumChkLink::chkBaseSegVersion ("chkBaseSegVersion").
class NUMCHKLINK_EXPORT RespChkBaseSegVersion : public ReplyOutcome
{
public:
    explicit RespChkBaseSegVersion(QString text);

    QString getNewVersion() const { return m_newVersion; }
    QString getNewNumber() const { return m_newNum; }

private:
    QString m_newVersion;
    QString m_newNum;
    QString m_text;
};

} // namespace numchk
