#pragma once

#include "SoapTestState.h"

#include <KDSoapServer/KDSoapServer.h>

#include <memory>

// The KDSoap server of the test server's thread; its server objects share one state.
class SoapTestListener : public KDSoapServer
{
    Q_OBJECT

public:
    explicit SoapTestListener(std::shared_ptr<SoapTestState> state);

    QObject *createServerObject() override;

private:
    std::shared_ptr<SoapTestState> m_state;
};
