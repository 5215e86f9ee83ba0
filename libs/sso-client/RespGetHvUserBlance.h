#pragma once

#include "ssolink_global.h"

#include <QMultiMap>
#include <QString>

namespace sso {

// Reply of the call object's "GetHvUserBalance": the user's payment records.
// Every top-level member other than the reply's own values is one row: it adds one text
// under every row key ("" for a key it lacks), so values(key) lists the last row first.
class SSOLINK_EXPORT RespGetHvUserBlance
{
public:
    explicit RespGetHvUserBlance(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    // The count the service states (0 without one); it need not match the rows.
    int getRsCount() const { return m_rsCount; }
    QMultiMap<QString, QString> getRs() const { return m_rs; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
    QMultiMap<QString, QString> m_rs;
    int m_rsCount = 0;
};

} // namespace sso
