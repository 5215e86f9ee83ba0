/*
 * Lists the one Tab chain of FormRec: a page built at the main window's page size and walked from
 * the focus it takes when shown.
 */
#include "TabRow.h"

#include <rec/FormRec.h>

using TabRows::chain;
using TabRows::makePage;

QVector<TabRow> tabRows()
{
    return {
        {QStringLiteral("FormRec"), makePage<FormRec>(),
         chain("tabWidget "
               "checkBoxProvince comboBoxProvince checkBoxCity comboBoxCity pushButtonChange "
               "pushButtonAdd "
               "listView "
               "pushButtonClear pushButton")},
    };
}
