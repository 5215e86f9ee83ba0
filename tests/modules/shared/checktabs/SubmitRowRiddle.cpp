/*
 * Defines the quick check's submit dialog row. prepare starts a SOAP test server that answers the
 * quota query, then points the riddle service at it. The dialog asks that service when shown, so
 * makeDialog relies on prepare having run. finish drops the server. The dialog is signed on with
 * an account map rather than a client id, and it counts as ready only once its tip label holds
 * text.
 */
#include "SubmitRow.h"

#include "../../quickcheck/RiddleService.h"

#include <TestBound.h>

#include <quickcheck/DialogSubmit.h>

#include <QLabel>
#include <QtTest>

#include <memory>

// The quick check: the signed-on account's dialog, which shows the day's quota from the
// service before any input; a queued file accepts it.
namespace SubmitRow {

const QString Library = QStringLiteral("KOVRiddle");
const QString ModuleId = QStringLiteral("shkj");
const QString ClientId = QLatin1String("");
const QString UserCode = QStringLiteral("u1");
const QSize MinimumSize(430, 220);
const QSize MaximumSize(430, 300);
const QString UserWithoutUserCode = QStringLiteral("<null>");
const bool AcceptsOnUpdate = true;
const QString FileFilters = QStringLiteral("Text Files;Zip File (*.txt *.zip *.7z *.rar)");
const QString FormDestroyedLine = QStringLiteral("FormRiddle.FormUpload Destroyed.");
const QString DialogDestroyedLine = QStringLiteral("FormRiddle.DialogSubmit Destroyed.");

namespace {

// Owned here from prepare to finish; a second prepare replaces the earlier server.
std::unique_ptr<SoapTestServer> server;

} // namespace

bool prepare()
{
    server = std::make_unique<SoapTestServer>();
    server->answerReturn("GetUserSHKJServiceInfo", R"({"rtnCode":1,"rtnMemo":"ok",)"
                                                   R"("shkjDayMaxSubmitHmzs":"500000","shkjDaySubmitHmzs":"120000"})");
    return RiddleService::pointAt(*server);
}

void finish()
{
    server.reset();
}

checktabs::SubmitDialog *makeDialog(const QString &userCode)
{
    auto *dialog = new DialogSubmit;
    dialog->setAccountInfo({{"usercode", userCode}, {"ssohash", "S-5ec2e7"}});
    dialog->show();
    auto *tip = dialog->findChild<QLabel *>("labelTip");
    // The tip label fills from the quota reply, so this waits until it is non-empty. The check
    // runs inside a lambda so the macro's own control flow stays out of makeDialog, which returns
    // a pointer.
    [&] { KOV_TRY_VERIFY(!tip->text().isEmpty()); }();
    return dialog;
}

} // namespace SubmitRow
