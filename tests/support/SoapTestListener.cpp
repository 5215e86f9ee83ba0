/*
 * Serves "/wsdl" and gives every server object it creates the same shared state.
 */
#include "SoapTestListener.h"

#include "SoapTestHandler.h"

SoapTestListener::SoapTestListener(std::shared_ptr<SoapTestState> state)
    : m_state(std::move(state))
{
    setPath(QStringLiteral("/wsdl"));
}

QObject *SoapTestListener::createServerObject()
{
    return new SoapTestHandler(m_state);
}
