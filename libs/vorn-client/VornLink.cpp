/*
 * Binds two service operations to VornFacade::call, each passing its arguments as named pairs and
 * returning the reply text unchanged.
 */
#include "VornLink.h"

namespace vorn {

VornLink::VornLink(QString host, QString port)
    : VornFacade(host, port)
{
}

VornLink::~VornLink() = default;

// The wire names clientVer and mcode differ from the parameters version and appHash; the pairs go
// out in the order listed.
QString VornLink::getRecommendSeg(QString version, QString appHash, QString userHash,
                                  QString option1, QString option2)
{
    return call(QStringLiteral("GetRecommendSeg"),
                {{QStringLiteral("clientVer"), version},
                 {QStringLiteral("mcode"), appHash},
                 {QStringLiteral("userHash"), userHash},
                 {QStringLiteral("option1"), option1},
                 {QStringLiteral("option2"), option2}});
}

QString VornLink::getUserJSJCServiceInfo(QString userHash)
{
    return call(QStringLiteral("GetUserJSJCServiceInfo"), {{QStringLiteral("userHash"), userHash}});
}

} // namespace vorn
