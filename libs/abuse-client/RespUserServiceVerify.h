#pragma once

#include "woollink_global.h"

#include <QString>

namespace wool {

// Reply of WoolLink::UserServiceVerify ("UserServiceVerify"): a code below 1 refuses.
class WOOLLINK_EXPORT RespUserServiceVerify
{
public:
    explicit RespUserServiceVerify(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    // No reply fills it: always "".
    QString getRtnParaList() const { return m_rtnParaList; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
    QString m_rtnParaList;
};

} // namespace wool
