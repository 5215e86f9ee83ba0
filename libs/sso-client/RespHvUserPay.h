#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace sso {

// Reply of SsoLink::hvUserPay ("HvUserPay"): code and memo only.
class SSOLINK_EXPORT RespHvUserPay : public ReplyOutcome
{
public:
    explicit RespHvUserPay(QString text);

private:
    QString m_text;
};

} // namespace sso
