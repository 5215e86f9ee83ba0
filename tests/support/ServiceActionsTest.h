#pragma once

#include "HostileService.h"
#include "SoapServiceTest.h"

#include <QMap>
#include <QString>

// The frame of a module's test of its service actions against a hostile service
// (HostileService), one row per action and hostile reply. A module's test derives from it as
// from SoapServiceTest and gives its actions.
class ServiceActionsTest : public SoapServiceTest
{
    Q_OBJECT

protected:
    explicit ServiceActionsTest(const QString &userCode = QString())
        : SoapServiceTest(userCode)
    {
    }

    virtual QMap<QString, HostileService::Action> actions() const = 0;

private slots:
    void serviceTextStaysText_data() { HostileService::addRows(actions().keys()); }

    void serviceTextStaysText() { HostileService::checkRow(server(), actions()); }
};
