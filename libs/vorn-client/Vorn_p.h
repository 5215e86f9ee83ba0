#pragma once

#include <soapcall/SoapCall.h>

namespace vorn {

// One blocking call to the workbench and real-number service (see SoapCall), made by a
// facade in the calling thread. The facade's canceled() ends it with "ABORT", from any
// thread: it reaches the call's waiting loop queued when emitted elsewhere.
class Vorn : public SoapCall
{
public:
    template<typename Facade>
    Vorn(const Facade *facade, const QString &host, const QString &portText)
        : SoapCall(host, SoapCall::servicePort(portText))
    {
        connect(facade, &Facade::canceled, this, &SoapCall::onCanceled);
    }
};

} // namespace vorn
