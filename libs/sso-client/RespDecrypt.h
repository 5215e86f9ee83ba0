#pragma once

#include "ssolink_global.h"

#include <QString>

namespace sso {

// Reply of SsoLink::decrypt ("Decrypt"): "decryptData", the service's decryption of the data sent, as text; empty when the reply has none.
class SSOLINK_EXPORT RespDecrypt
{
public:
    explicit RespDecrypt(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getDecryptData() const { return m_decryptData; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_decryptData;
    QString m_text;
};

} // namespace sso
