#pragma once

#include "vornlink_global.h"

#include <QString>

namespace vorn {

// Reply of VornLink2::delHmyy ("DelHmyy"): deletion of a reservation.
class VORNLINK_EXPORT RespDelHmyy
{
public:
    explicit RespDelHmyy(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
};

} // namespace vorn
