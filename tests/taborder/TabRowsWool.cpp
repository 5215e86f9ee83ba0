#include "TabRow.h"

#include <abuse/DialogSubmit.h>
#include <abuse/FormWool.h>

using TabRows::chain;
using TabRows::make;
using TabRows::makePage;
using TabRows::showTab;

QVector<TabRow> tabRows()
{
    const QString tabs = QStringLiteral("tabWidget");
    return {
        {QStringLiteral("FormWool"), makePage<FormWool>(),
         chain("pushButtonLogin "
               "tabWidget "
               "checkBox pushButtonAddFile pushButtonDel")},
        {QStringLiteral("FormWool 下载数据"), makePage<FormWool>(),
         chain("tabWidget "
               "checkBoxAll radioButtonAll pushButtonDownload "
               "pushButtonLogin"), showTab(tabs, 1)},
        {QStringLiteral("FormWool 费用查询"), makePage<FormWool>(),
         chain("tabWidget "
               "FormWoolFee/dateEditStart FormWoolFee/dateEditEnd FormWoolFee/pushButtonQuery "
               "pushButtonLogin"), showTab(tabs, 2)},
        {QStringLiteral("FormWool 充值查询"), makePage<FormWool>(),
         chain("tabWidget "
               "FormWoolCharge/dateEditStart FormWoolCharge/dateEditEnd "
               "FormWoolCharge/pushButtonQuery "
               "pushButtonLogin"), showTab(tabs, 3)},
        {QStringLiteral("DialogSubmit"), make<DialogSubmit>(),
         chain("lineEditFilePath pushButtonOpen "
               "lineEditMemo "
               "radioButtonNum "
               "pushButtonSubmit pushButtonClose")},
    };
}
