#pragma once

#include "ssolink_global.h"

#include <QString>

namespace sso {

// Reply of SsoLink::encrypt ("Encrypt"): "encryptData", the service's encryption of the data sent, as text; empty when the reply has none.
class SSOLINK_EXPORT RespEncrypt
{
public:
    explicit RespEncrypt(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getEncryptData() const { return m_encryptData; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_encryptData;
    QString m_text;
};

} // namespace sso
