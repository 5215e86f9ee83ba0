#pragma once

#include "woollink_global.h"

#include <QMultiMap>
#include <QString>

namespace wool {

// Reply of WoolLink::GetChargeInfo ("GetChargeInfo"): the top-ups of a period.
// Each element of "rs" with a charge id above 0 adds one text under each of its 14 keys,
// newest in front. Not the number-check client's class of this name.
class WOOLLINK_EXPORT RespGetChargeInfo
{
public:
    explicit RespGetChargeInfo(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    // The count the service states ("rsCount"); readers count the rows of the row map.
    int getRsCount() const { return m_rsCount; }
    QMultiMap<QString, QString> getRs() const { return m_rs; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
    QMultiMap<QString, QString> m_rs;
    int m_rsCount = 0;
    int m_sumChargeMoney = 0;
};

} // namespace wool
