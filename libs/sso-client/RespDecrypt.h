#pragma once

#include "ssolink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace sso {

// Reply of SsoLink::decrypt ("Decrypt"): "decryptData", the service's decryption of the data sent, as text; empty when the reply has none.
class SSOLINK_EXPORT RespDecrypt : public ReplyOutcome
{
public:
    explicit RespDecrypt(QString text);

    QString getDecryptData() const { return m_decryptData; }

private:
    QString m_decryptData;
    QString m_text;
};

} // namespace sso
