#pragma once

#include "vornlink_global.h"

#include <soapcall/ReplyOutcome.h>

#include <QMap>
#include <QString>

namespace vorn {

// Reply of VornLink::getSysParam ("GetSysParam"): the service's parameters, each as text,
// as the service sends them: the members of the object under "rs".
class VORNLINK_EXPORT RespGetHvSysParam : public ReplyOutcome
{
public:
    explicit RespGetHvSysParam(QString text);

    // Parameter name -> value; empty unless the reply holds them.
    QMap<QString, QString> getRs() const { return m_params; }

private:
    QMap<QString, QString> m_params;
};

} // namespace vorn
