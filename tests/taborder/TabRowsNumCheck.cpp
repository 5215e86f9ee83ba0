#include "TabRow.h"

#include <numcheck/DialogBindSystem.h>
#include <numcheck/DialogSubmit.h>
#include <numcheck/FormNumCheck.h>

using TabRows::chain;
using TabRows::make;
using TabRows::makePage;
using TabRows::showTab;

QVector<TabRow> tabRows()
{
    const QString tabs = QStringLiteral("tabWidget");
    return {
        {QStringLiteral("FormNumCheck"), makePage<FormNumCheck>(),
         chain("pushButtonLogin "
               "tabWidget "
               "checkBox pushButtonAddFile pushButtonDel")},
        {QStringLiteral("FormNumCheck 下载数据"), makePage<FormNumCheck>(),
         chain("tabWidget "
               "checkBoxAll radioButtonAll pushButtonDownload "
               "pushButtonLogin"), showTab(tabs, 1)},
        {QStringLiteral("FormNumCheck 费用查询"), makePage<FormNumCheck>(),
         chain("tabWidget "
               "FormBzjcFee/dateEditStart FormBzjcFee/dateEditEnd FormBzjcFee/pushButtonQuery "
               "pushButtonLogin"), showTab(tabs, 2)},
        {QStringLiteral("FormNumCheck 充值查询"), makePage<FormNumCheck>(),
         chain("tabWidget "
               "FormBzjcCharge/dateEditStart FormBzjcCharge/dateEditEnd "
               "FormBzjcCharge/pushButtonQuery "
               "pushButtonLogin"), showTab(tabs, 3)},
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
               "pushButtonSubmit pushButtonClose")},
    };
}
