#pragma once

#include "woollink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QMap>
#include <QString>

namespace wool {

// A system-parameter reply: the parameters "FhymPnumMinSize", "FhymPnumMaxSize" and
// "FhymPnumPrice" (exact case), each as text. Not the other clients' class of this name.
class WOOLLINK_EXPORT RespGetSysParam : public ReplyOutcome
{
public:
    explicit RespGetSysParam(QString text);

    // The reply's own "rsCount", not a count of the parameters.
    int getRsCount() const { return m_rsCount; }
    QMap<QString, QString> getRs() const { return m_params; }

private:
    QString m_text;
    QMap<QString, QString> m_params;
    int m_rsCount = 0;
};

} // namespace wool
