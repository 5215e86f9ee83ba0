#include "VornFacade.h"

#include <soapcall/SoapCall.h>

namespace vorn {

VornFacade::VornFacade(QString host, QString port)
    : m_host(host)
    , m_port(port)
{
}

VornFacade::~VornFacade() = default;

void VornFacade::abort()
{
    emit canceled();
}

QString VornFacade::getSysParam(QString src, QString authCode)
{
    return call(QStringLiteral("GetSysParam"),
                {{QStringLiteral("src"), src}, {QStringLiteral("authCode"), authCode}});
}

// One call object per call, in the calling thread, so that calls from several threads never
// share one; canceled() reaches its waiting loop queued when emitted elsewhere.
QString VornFacade::call(const QString &method, const SoapArguments &arguments)
{
    SoapCall soap(m_host, SoapCall::servicePort(m_port));
    connect(this, &VornFacade::canceled, &soap, &SoapCall::onCanceled);
    return soap.call(method, arguments);
}

} // namespace vorn
