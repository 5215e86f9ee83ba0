/*
 * Lists the Tab chains of the anti-abuse module: the four tabs of FormWool from the shared
 * check-page rows, then its DialogSubmit, where Enter presses only pushButtonOpen.
 */
#include "TabRow.h"

#include <abuse/DialogSubmit.h>
#include <abuse/FormWool.h>

using TabRows::chain;
using TabRows::make;

QVector<TabRow> tabRows()
{
    QVector<TabRow> rows = TabRows::checkPageRows<FormWool>(
        QStringLiteral("FormWool"), QStringLiteral("FormWoolFee"), QStringLiteral("FormWoolCharge"));
    rows += {
        {QStringLiteral("DialogSubmit"), make<DialogSubmit>(),
         chain("lineEditFilePath pushButtonOpen "
               "lineEditMemo "
               "radioButtonNum "
               "pushButtonSubmit pushButtonClose"), {}, {}, {QStringLiteral("pushButtonOpen")}},
    };
    return rows;
}
