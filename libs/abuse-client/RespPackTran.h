/*
 * Holds a pack upload reply, which exposes only the outcome code and memo; the reply text is kept
 * alongside them.
 */
#pragma once

#include "woollink_global.h"

#include <QString>

namespace wool {

// Reply of WoolLink::PackTran ("PackTran").
class WOOLLINK_EXPORT RespPackTran
{
public:
    explicit RespPackTran(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
};

} // namespace wool
