#pragma once

#include "vornlink_global.h"

#include <QMultiMap>
#include <QString>

namespace vorn {

// Reply of VornLink2::getZxshTaskInfo ("GetZxshTaskInfo"): the user's self-selected tasks.
// The records, an array under "rs", with the keys "ssid", "dealstatus", "province", "city",
// "updatedays", "isp", "neednum", "rpnum", "inserttime", "finishtime".
// getRs(): one value per record under every key ("" where a record lacks one), the
// last record first.
class VORNLINK_EXPORT RespGetZxshTaskInfo
{
public:
    explicit RespGetZxshTaskInfo(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    // The count the service states; the row map holds the records it sent.
    int getRsCount() const { return m_rsCount; }
    QMultiMap<QString, QString> getRs() const { return m_rs; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    int m_rsCount = 0;
    QMultiMap<QString, QString> m_rs;
};

} // namespace vorn
