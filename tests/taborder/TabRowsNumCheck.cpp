/*
 * Lists the Tab chains of the number-check module: the four tabs of FormNumCheck from the shared
 * check-page rows, with FormBzjcFee and FormBzjcCharge as its fee and charge forms, then the bind
 * and submit dialogs.
 */
#include "TabRow.h"

#include <numcheck/DialogBindSystem.h>
#include <numcheck/DialogSubmit.h>
#include <numcheck/FormNumCheck.h>

using TabRows::chain;
using TabRows::make;
using TabRows::showTab;

QVector<TabRow> tabRows()
{
    // Names the tab widget of DialogBindSystem; its second row chooses tab 1 with the focus on the
    // bar, so the walk passes the account fields.
    const QString tabs = QStringLiteral("tabWidget");
    QVector<TabRow> rows = TabRows::checkPageRows<FormNumCheck>(
        QStringLiteral("FormNumCheck"), QStringLiteral("FormBzjcFee"), QStringLiteral("FormBzjcCharge"));
    // DialogSubmit leaves arrange and quietEnter empty and names pushButtonOpen as the one button
    // Enter must press.
    rows += {
        {QStringLiteral("DialogBindSystem"), make<DialogBindSystem>(),
         chain("tabWidget "
               "pushButtonRegService")},
        {QStringLiteral("DialogBindSystem 已有系统账号"), make<DialogBindSystem>(),
         chain("tabWidget "
               "lineEditUserID "
               "lineEditUserPwd "
               "lineEditValidateCode "
               "pushButtonBindService"), showTab(tabs, 1)},
        {QStringLiteral("DialogSubmit"), make<DialogSubmit>(),
         chain("lineEditFilePath pushButtonOpen "
               "lineEditMemo "
               "radioButtonNum checkBoxMultiTask "
               "pushButtonSubmit pushButtonClose"), {}, {}, {QStringLiteral("pushButtonOpen")}},
    };
    return rows;
}
