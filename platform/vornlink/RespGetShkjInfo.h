#pragma once

#include "vornlink_global.h"

#include <QMultiMap>
#include <QString>

namespace vorn {

// Reply of VornLink2::getShkjInfo ("GetShkjInfo"): the user's quick-check records;
// code 0 or more is success.
// The records, an array under "rs", with the keys "uqrycode", "detail", "hmzs", "ltf_tj",
// "ltf_list", "forecast_tj", "forecast_list", "inserttime", "finishtime", "dealstatus", "ltfid",
// "memo".
// getRs(): one value per record under every key ("" where a record lacks one), the
// last record first.
class VORNLINK_EXPORT RespGetShkjInfo
{
public:
    explicit RespGetShkjInfo(QString text);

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
