#pragma once

#include "numchklink_global.h"

#include <QMultiMap>
#include <QString>

namespace numchk {

// Reply of NumChkLink::getFinishedInfo ("GetFinishedInfo"): the finished batches.
// Every top-level member other than the reply's own values is one record: each adds one
// text under every field name ("" for a field it lacks), newest in front, so row 0 of the
// row map is the last record of the reply.
class NUMCHKLINK_EXPORT RespGetFinishedInfo
{
public:
    explicit RespGetFinishedInfo(QString text);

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
};

} // namespace numchk
