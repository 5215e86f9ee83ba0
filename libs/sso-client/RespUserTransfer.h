#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace sso {

// Reply of the call object's "UserTransfer": code and memo only.
class SSOLINK_EXPORT RespUserTransfer : public ReplyOutcome
{
public:
    explicit RespUserTransfer(QString text);

private:
    QString m_text;
};

} // namespace sso
