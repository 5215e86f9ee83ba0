/*
 * Lists the one Tab chain of CUninstallConfirmDialog: its check box, then the uninstall and cancel
 * buttons.
 */
#include "TabRow.h"

#include <uninstaller/CUninstallConfirmDialog.h>

using TabRows::chain;
using TabRows::make;

QVector<TabRow> tabRows()
{
    return {
        {QStringLiteral("CUninstallConfirmDialog"), make<CUninstallConfirmDialog>(),
         chain("checkBoxDeleteUserData "
               "pushButtonUninstall pushButtonCancel")},
    };
}
