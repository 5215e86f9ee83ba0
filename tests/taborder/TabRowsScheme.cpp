/*
 * Lists the Tab chains of the scheme module: FormHelpme as a page at the main window's page size,
 * and DialogSaveOutput, each walked from the focus it takes when shown.
 */
#include "TabRow.h"

#include <scheme/DialogSaveOutput_p.h>
#include <scheme/FormHelpme.h>

using TabRows::chain;
using TabRows::make;
using TabRows::makePage;

QVector<TabRow> tabRows()
{
    // Neither row sets arrange, quietEnter or enterPresses.
    return {
        {QStringLiteral("FormHelpme"), makePage<FormHelpme>(),
         chain("step1PB lineEditSeg "
               "pushButtonClearSeg pushButtonDelSeg "
               "ruleComboBox saveRulePB delRulePB "
               "ruleListWidget "
               "radioButtonAnd "
               "pushButtonClearHistory pushButtonDelHistory "
               "commandLinkButtonBuildNumber")},
        {QStringLiteral("DialogSaveOutput"), make<DialogSaveOutput>(),
         chain("radioButtonAll "
               "buttonBox/确定 buttonBox/取消")},
    };
}
