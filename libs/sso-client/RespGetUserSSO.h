#pragma once

#include "ssolink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace sso {

// Reply of SsoLink::getUserSSO ("GetUserSSO"): the user's accounts in the bound systems, one row per system.
// Every top-level member other than the reply's own values is one row: it adds one text
// under every row key ("" for a key it lacks), so values(key) lists the last row first.
class SSOLINK_EXPORT RespGetUserSSO : public ListReply
{
public:
    explicit RespGetUserSSO(QString text);

private:
    QString m_text;
};

} // namespace sso
