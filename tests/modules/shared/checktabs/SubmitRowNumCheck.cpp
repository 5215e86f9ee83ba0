/*
 * Defines the number check's submit dialog row. Its constants are what the shared dialog test
 * compares against, and makeDialog builds a DialogSubmit for the given user code and the fixed
 * ClientId, then shows it. prepare and finish have nothing to set up.
 */
#include "SubmitRow.h"

#include <numcheck/DialogSubmit.h>

// The number check: a provider's dialog of fixed size.
namespace SubmitRow {

const QString Library = QStringLiteral("KOVNumCheck");
const QString ModuleId = QStringLiteral("bzjc");
const QString ClientId = QStringLiteral("tekh");
const QString UserCode = QStringLiteral("u1");
// Minimum equals maximum, so the test expects a dialog of one fixed size.
const QSize MinimumSize(400, 181);
const QSize MaximumSize(400, 181);
const QString UserWithoutUserCode = QStringLiteral("<null>");
const bool AcceptsOnUpdate = false;
const QString FileFilters = QStringLiteral("Text Files;Zip File (*.txt *.zip *.7z *.rar)");
const QString FormDestroyedLine = QStringLiteral("FormNumchk.FormUpload Destroyed.");
const QString DialogDestroyedLine = QStringLiteral("FormNumcheck.DialogSubmit Destroyed.");

bool prepare()
{
    return true;
}

void finish()
{
}

checktabs::SubmitDialog *makeDialog(const QString &userCode)
{
    auto *dialog = new DialogSubmit;
    dialog->setUserCode(userCode);
    dialog->setClientID(ClientId);
    dialog->show();
    return dialog;
}

} // namespace SubmitRow
