/*
 * Turns one SOAP call into a blocking function: call() builds the request message, hands it to the
 * transport and runs a local event loop until responseProcessed quits it. getResponse() and
 * onCanceled() are the two places that emit that signal. Both set m_done first, so call() skips
 * the loop when either has already run, and m_replyText carries the result back to the caller.
 */
#include "SoapCall.h"

#include "constants.h"

#include <base/WaitingCall.h>

#include <QDebug>
#include <QRegularExpression>

SoapCall::SoapCall(const QString &host, int port)
    : m_host(host)
    , m_path(QString::fromLatin1(SoapCallConstants::ServicePath))
    , m_methodNamespace(QStringLiteral("http://") + host + m_path)
    , m_port(port)
{
}

SoapCall::~SoapCall() = default;

QString SoapCall::call(const QString &method, const SoapArguments &arguments)
{
    m_replyText.clear();
    m_done = false;
    connect(&m_transport, qOverload<>(&SoapHttpTransport::responseReady), this,
            &SoapCall::getResponse);
    connect(this, &SoapCall::responseProcessed, &m_loop, &QEventLoop::quit);

    SoapMessage request;
    request.setMethod(method, m_methodNamespace);
    for (const auto &argument : arguments)
        request.addMethodArgument(argument.first, argument.second);
    m_transport.setHost(m_host, m_port);
    m_transport.submitRequest(request, m_path);

    // A cancellation delivered before the loop runs must not leave it waiting.
    if (!m_done) {
        const WaitingCall waiting;
        m_loop.exec();
    }

    disconnect(&m_transport, qOverload<>(&SoapHttpTransport::responseReady), this,
               &SoapCall::getResponse);
    return m_replyText;
}

int SoapCall::servicePort(const QString &portText)
{
    // Anchored at both ends: "8080" matches, while "12345" or " 86" does not and gives the
    // fallback port.
    static const QRegularExpression digits(QStringLiteral("\\A\\d{1,4}\\z"));
    if (!digits.match(portText).hasMatch())
        return SoapCallConstants::FallbackPort;
    bool ok = false;
    const int port = qEnvironmentVariableIntValue(SoapCallConstants::ServicePortVariable, &ok);
    // An unset, non-numeric or out-of-range variable gives the default service port.
    return ok && port > 0 && port <= 65535 ? port : SoapCallConstants::DefaultServicePort;
}

void SoapCall::getResponse()
{
    const SoapMessage &response = m_transport.getResponse();
    if (response.isFault()) {
        qDebug() << response.faultString();
        m_replyText.clear();
    } else {
        m_replyText = response.returnValue();
    }
    m_done = true;
    emit responseProcessed();
}

void SoapCall::onCanceled()
{
    m_done = true;
    emit responseProcessed();
    // quit() takes effect only once control returns to the loop, so this text is in place before
    // call() returns; a reply text already stored is kept.
    if (m_replyText.isEmpty())
        m_replyText = QString::fromLatin1(SoapCallConstants::AbortText);
}
