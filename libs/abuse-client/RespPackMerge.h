/*
 * Holds a merge reply's outcome and its "fileHash" text. WoolLink's first SubmitfhymFile overload
 * takes that hash as fileHash to submit the file merged on the server.
 */
#pragma once

#include "woollink_global.h"

#include <QString>

namespace wool {

// Reply of WoolLink::PackMerge ("PackMerge").
class WOOLLINK_EXPORT RespPackMerge
{
public:
    explicit RespPackMerge(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getFileHash() const { return m_fileHash; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
    QString m_fileHash;
};

} // namespace wool
