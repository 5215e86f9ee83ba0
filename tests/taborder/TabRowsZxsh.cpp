/*
 * Lists the pages whose Tab order the tab-order test checks. Each row gives a name, a builder for
 * its page and the chain of focus names that Tab must visit, starting from the widget focused when
 * the page opens. A row may also add a showTab step and further name lists for the Enter checks.
 */
#include "TabRow.h"

#include <selfselect/DialogSelectSegment_p.h>
#include <selfselect/FormZxsh.h>

using TabRows::chain;
using TabRows::make;
using TabRows::makePage;
using TabRows::showTab;

// A name used by two widgets of one window is prefixed by its form's class, as in
// "FormShkjFree/checkBox".
QVector<TabRow> tabRows()
{
    // Object name of the tab widget that the 热点区域 and 我的预约 rows switch to pages 1 and 2.
    const QString tabs = QStringLiteral("tabWidget");
    return {
        {QStringLiteral("FormZxsh"), makePage<FormZxsh>(),
         chain("pushButtonLogin "
               "pushButtonFree "
               "tabWidget "
               "FormShkjFree/checkBox radioButtonAll "
               "pushButtonQuery FormShkjFree/pushButtonDel pushButtonBatchDown")},
        {QStringLiteral("FormZxsh 热点区域"), makePage<FormZxsh>(),
         chain("tabWidget "
               "FormShkjHotArea/pushButton "
               "pushButtonLogin "
               "pushButtonFree"), showTab(tabs, 1)},
        {QStringLiteral("FormZxsh 我的预约"), makePage<FormZxsh>(),
         chain("tabWidget "
               "FormShkjReserve/checkBox "
               "FormShkjReserve/pushButton FormShkjReserve/pushButtonDel "
               "pushButtonLogin "
               "pushButtonFree"), showTab(tabs, 2)},
        {QStringLiteral("DialogSelectSegment"), make<DialogSelectSegment>(),
         chain("treeView pushButtonDetail "
               "radioButton7 "
               "allRB "
               "radioButtonAll "
               "tableWidget "
               "pushButtonClearSelect pushButtonToDown "
               "pushButtonOrder "
               "pushButtonSync pushButtonClose"), {}, {}, chain("pushButtonClearSelect pushButtonClose")},
    };
}
