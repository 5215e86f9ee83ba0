#pragma once

#include "vornlink_global.h"

#include <QString>

namespace vorn {

// Reply of VornLink2::submitHmyy ("SubmitHmyy"): a reservation of a region.
class VORNLINK_EXPORT RespSubmitHmyy
{
public:
    explicit RespSubmitHmyy(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
};

} // namespace vorn
