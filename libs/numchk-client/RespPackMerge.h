/*
 * Declares the PackMerge reply, which keeps its own code and memo rather than deriving from
 * ReplyOutcome, plus the returned file hash.
 */
#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::PackMerge ("PackMerge").
class NUMCHKLINK_EXPORT RespPackMerge
{
public:
    explicit RespPackMerge(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getFileHash() const { return m_fileHash; }

private:
    // Has no initializer, so its value is whatever the constructor sets.
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
    QString m_fileHash;
};

} // namespace numchk
