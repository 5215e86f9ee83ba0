#pragma once

#include "vornlink_global.h"

#include <QString>

namespace vorn {

// Reply of VornLink2::userServiceVerify ("UserServiceVerify"): whether the paid
// operation may go on; a code below 1 refuses, with the reason in the memo.
class VORNLINK_EXPORT RespUserServiceVerify
{
public:
    explicit RespUserServiceVerify(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
};

} // namespace vorn
