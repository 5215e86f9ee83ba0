#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace sso {

// Reply of SsoLink::bindSysAccount ("BindSysAccount"): code and memo only.
class SSOLINK_EXPORT RespBindSysAccount : public ReplyOutcome
{
public:
    explicit RespBindSysAccount(QString text);

private:
    QString m_text;
};

} // namespace sso
