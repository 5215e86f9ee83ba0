#pragma once

#include <QMap>
#include <QSize>
#include <QString>

namespace checktabs {
class SubmitDialog;
}

// One check module's row of the submit dialog test (tst_SubmitDialog.cpp): how its dialog is
// made and looks, and where its queue rows go. Each module's row source defines these for its
// own DialogSubmit.
namespace SubmitRow {

// The screenshot library.
extern const QString Library;
extern const QString ModuleId;
// Empty: the module has no client ids.
extern const QString ClientId;
extern const QString UserCode;
extern const QSize MinimumSize;
extern const QSize MaximumSize;
// Whether a queued file accepts the dialog (else it only closes).
extern const bool AcceptsOnUpdate;
// The user column of a row queued without a user code ("<null>": none stored).
extern const QString UserWithoutUserCode;
// The file dialog's filters.
extern const QString FileFilters;
// The debug lines of the form and the dialog at destruction, in this order.
extern const QString FormDestroyedLine;
extern const QString DialogDestroyedLine;

// Prepares the module's service (the dialog may ask it at showing); false on failure.
bool prepare();
// Ends what prepare() began.
void finish();
// The module's dialog for the user, shown without modality (so that only the dialogs it opens
// are modal) and ready for input.
checktabs::SubmitDialog *makeDialog(const QString &userCode = UserCode);

} // namespace SubmitRow
