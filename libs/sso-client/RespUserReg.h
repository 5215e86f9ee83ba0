#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace sso {

// Reply of SsoLink::userReg ("UserReg"): code and memo only.
class SSOLINK_EXPORT RespUserReg : public ReplyOutcome
{
public:
    explicit RespUserReg(QString text);

private:
    QString m_text;
};

} // namespace sso
