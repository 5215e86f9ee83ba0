#pragma once

#include "numchklink_global.h"

#include <QMultiMap>
#include <QString>

namespace numchk {

// Reply of NumChkLink::getChargeInfo ("GetChargeInfo"): the charge records.
// Every top-level member other than the reply's own values is one record: each adds one
// text under every field name ("" for a field it lacks), newest in front, so row 0 of the
// row map is the last record of the reply.
class NUMCHKLINK_EXPORT RespGetChargeInfo
{
public:
    explicit RespGetChargeInfo(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    // The count the service states; readers count the rows of the row map instead.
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

} // namespace numchk
