#include "UserServiceActions.h"

#include <ServiceActionsTest.h>
#include <WidgetTest.h>

#include <QtTest>

// Every service action of the account pages against a hostile service: whatever a reply
// holds is shown as text, and a reply that is too long or never ends fails within the
// (lowered) deadline. The account pages keep no user folder.
class tst_UserHostile : public ServiceActionsTest
{
    Q_OBJECT

public:
    tst_UserHostile() { qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>"); }

private:
    QMap<QString, HostileService::Action> actions() const override { return UserTest::actions(); }
    void prepare(SoapTestServer &server) override { QVERIFY(UserTest::pointServiceAt(server)); }
};

KOV_WIDGET_TEST_MAIN(tst_UserHostile)
#include "tst_UserHostile.moc"
