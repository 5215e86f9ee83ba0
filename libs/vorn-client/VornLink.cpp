#include "VornLink.h"

#include "Vorn_p.h"

namespace vorn {

VornLink::VornLink(QString host, QString port)
    : m_host(host)
    , m_port(port)
{
}

VornLink::~VornLink() = default;

void VornLink::abort()
{
    emit canceled();
}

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

QString VornLink::getSysParam(QString src, QString authCode)
{
    return call(QStringLiteral("GetSysParam"),
                {{QStringLiteral("src"), src}, {QStringLiteral("authCode"), authCode}});
}

// One call object per call, in the calling thread (see VornLink2).
QString VornLink::call(const QString &method, const SoapArguments &arguments)
{
    Vorn vorn(this, m_host, m_port);
    return vorn.call(method, arguments);
}

} // namespace vorn
