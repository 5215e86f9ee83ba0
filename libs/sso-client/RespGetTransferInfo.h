#pragma once

#include "ssolink_global.h"

#include <soapcall/ListReply.h>

#include <QString>

namespace sso {

// Reply of the call object's "GetTransferInfo": the transfers between systems in a period, one row per transfer.
// Every top-level member other than the reply's own values is one row: it adds one text
// under every row key ("" for a key it lacks), so values(key) lists the last row first.
class SSOLINK_EXPORT RespGetTransferInfo : public ListReply
{
public:
    explicit RespGetTransferInfo(QString text);

    QString getSumTransferMoney() const { return m_sumTransferMoney; }

private:
    QString m_text;
    QString m_sumTransferMoney;
};

} // namespace sso
