#pragma once

#include "ssolink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace sso {

// Reply of the call object's "GetHvUserBalance": the user's payment records.
// Every top-level member other than the reply's own values is one row: it adds one text
// under every row key ("" for a key it lacks), so values(key) lists the last row first.
class SSOLINK_EXPORT RespGetHvUserBlance : public ListReply
{
public:
    explicit RespGetHvUserBlance(QString text);

private:
    QString m_text;
};

} // namespace sso
