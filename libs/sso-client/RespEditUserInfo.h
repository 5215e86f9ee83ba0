#pragma once

#include "ssolink_global.h"

#include <QString>

namespace sso {

// Reply of SsoLink::userEdit ("EditUserInfo"): code and memo only.
class SSOLINK_EXPORT RespEditUserInfo
{
public:
    explicit RespEditUserInfo(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
};

} // namespace sso
