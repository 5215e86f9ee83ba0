#pragma once

#include <soapcall/SoapCall.h>

namespace numchk {

// One blocking call to the number-check service (see SoapCall). An empty host or port text
// takes the default client configuration of the local database; the port follows the
// services' port rule.
class NumChk : public SoapCall
{
public:
    NumChk(const QString &hostText, const QString &portText);
};

} // namespace numchk
