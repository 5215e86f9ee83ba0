#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace sso {

// Reply of SsoLink::userEdit ("EditUserInfo"): code and memo only.
class SSOLINK_EXPORT RespEditUserInfo : public ReplyOutcome
{
public:
    explicit RespEditUserInfo(QString text);

private:
    QString m_text;
};

} // namespace sso
