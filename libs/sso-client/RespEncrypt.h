#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace sso {

// Reply of SsoLink::encrypt ("Encrypt"): "encryptData", the service's encryption of the data sent, as text; empty when the reply has none.
class SSOLINK_EXPORT RespEncrypt : public ReplyOutcome
{
public:
    explicit RespEncrypt(QString text);

    QString getEncryptData() const { return m_encryptData; }

private:
    QString m_encryptData;
    QString m_text;
};

} // namespace sso
