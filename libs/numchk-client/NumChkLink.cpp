#include "NumChkLink.h"

#include "NumChk.h"

namespace numchk {

NumChkLink::NumChkLink(QString hostText, QString portText)
    : m_hostText(hostText)
    , m_portText(portText)
{
}

NumChkLink::~NumChkLink() = default;

void NumChkLink::setHost(QString hostText, QString portText)
{
    QMutexLocker lock(&m_textsLock);
    m_hostText = hostText;
    m_portText = portText;
}

void NumChkLink::abort()
{
    emit canceled();
}

QString NumChkLink::getCostInfo(QString dateStart, QString dateEnd, QString userHash)
{
    return call(QStringLiteral("GetCostInfo"),
                {{QStringLiteral("dateStart"), dateStart},
                 {QStringLiteral("dateEnd"), dateEnd},
                 {QStringLiteral("userHash"), userHash}});
}

// One call object per call, so that calls from several threads never share one; a cancel
// reaches a call of another thread queued, through its waiting loop.
QString NumChkLink::call(const QString &method, const SoapArguments &arguments)
{
    QString hostText;
    QString portText;
    {
        // setHost() may run in another thread while a call starts.
        QMutexLocker lock(&m_textsLock);
        hostText = m_hostText;
        portText = m_portText;
    }
    NumChk numChk(hostText, portText);
    connect(this, &NumChkLink::canceled, &numChk, &SoapCall::onCanceled);
    return numChk.call(method, arguments);
}

} // namespace numchk
