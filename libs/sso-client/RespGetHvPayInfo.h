#pragma once

#include "ssolink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace sso {

// Reply of SsoLink::getHvPayInfo ("GetHvPayInfo"): the user's payments in a period, one row per payment.
// Every top-level member other than the reply's own values is one row: it adds one text
// under every row key ("" for a key it lacks), so values(key) lists the last row first.
class SSOLINK_EXPORT RespGetHvPayInfo : public ListReply
{
public:
    explicit RespGetHvPayInfo(QString text);

private:
    QString m_text;
};

} // namespace sso
