/*
 * Builds a number-check service call whose host and port fall back to the local database's client
 * defaults when their texts are empty.
 */
#include "NumChk.h"

#include <database/KOVDataBase.h>

namespace numchk {

NumChk::NumChk(const QString &hostText, const QString &portText)
    : SoapCall(hostText.isEmpty() ? KOVDataBase::getClientDefaultHost() : hostText,
               SoapCall::servicePort(portText.isEmpty() ? KOVDataBase::getClientDefaultPort() : portText))
{
}

} // namespace numchk
