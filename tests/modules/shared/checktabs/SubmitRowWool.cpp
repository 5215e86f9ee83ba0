/*
 * Defines the anti-abuse submit dialog row: constants for the shared dialog test, and a makeDialog
 * that builds a DialogSubmit for the user code alone and shows it. There is no service to prepare.
 */
#include "SubmitRow.h"

#include <abuse/DialogSubmit.h>

// The anti-abuse check: no client ids, a dialog of fixed size.
namespace SubmitRow {

const QString Library = QStringLiteral("KOVWool");
const QString ModuleId = QStringLiteral("wool");
const QString ClientId = QLatin1String("");
const QString UserCode = QStringLiteral("u1");
const QSize MinimumSize(400, 180);
const QSize MaximumSize(400, 180);
// Unlike the number check and quick check rows, a row queued without a user code stores an empty
// user here.
const QString UserWithoutUserCode = QStringLiteral("");
const bool AcceptsOnUpdate = false;
const QString FileFilters = QStringLiteral("Text Files;Zip File (*.txt *.zip *.7z *.rar)");
const QString FormDestroyedLine = QStringLiteral("FormWool.FormUpload Destroyed.");
const QString DialogDestroyedLine = QStringLiteral("FormWool.DialogSubmit Destroyed.");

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
    dialog->show();
    return dialog;
}

} // namespace SubmitRow
