#pragma once

#include "woollink_global.h"

#include <QMultiMap>
#include <QString>

namespace wool {

// Reply of WoolLink::GetfhymTask ("GetfhymTask"): the running check tasks.
// Each element of "rs" with a task id above 0 adds one text under each of its 16 keys,
// newest in front; a settlement fee not yet known (null) reads "".
class WOOLLINK_EXPORT RespGetFhymTask
{
public:
    explicit RespGetFhymTask(QString text);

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
};

} // namespace wool
