#pragma once

#include "woollink_global.h"

#include <QMap>
#include <QString>

namespace wool {

// A system-parameter reply: the parameters "FhymPnumMinSize", "FhymPnumMaxSize" and
// "FhymPnumPrice" (exact case), each as text. Not the other clients' class of this name.
class WOOLLINK_EXPORT RespGetSysParam
{
public:
    explicit RespGetSysParam(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    // The reply's own "rsCount", not a count of the parameters.
    int getRsCount() const { return m_rsCount; }
    QMap<QString, QString> getRs() const { return m_params; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
    QMap<QString, QString> m_params;
    int m_rsCount = 0;
};

} // namespace wool
