/*
 * Lists the Tab chains of the quick-check module: FormRiddle as a page, then its dialogs, each
 * built bare and walked from the focus it takes when shown. DialogViewFeeDetail gets two rows, the
 * second with tab 1 chosen, so that walk passes webView where the first passes tableWidget.
 * DialogSubmit names pushButtonOpen as the one button Enter presses.
 */
#include "TabRow.h"

#include <quickcheck/DialogSubmit.h>
#include <quickcheck/DialogToday.h>
#include <quickcheck/DialogViewFeeDetail.h>
#include <quickcheck/FormRiddle.h>
#include <shared/quickcheck/DialogSubmitResponseDetail.h>

using TabRows::chain;
using TabRows::make;
using TabRows::makePage;
using TabRows::showTab;

QVector<TabRow> tabRows()
{
    // Rows with no arrange start at whatever widget has the focus once shown; this DialogSubmit's
    // chain has no checkBoxMultiTask, unlike the number-check one.
    return {
        {QStringLiteral("FormRiddle"), makePage<FormRiddle>(),
         chain("pushButtonLogin "
               "checkBox radioButtonAll pushButtonUpload pushButtonDel "
               "pushButtonDownload")},
        {QStringLiteral("DialogSubmit"), make<DialogSubmit>(),
         chain("lineEditFilePath pushButtonOpen "
               "lineEditMemo "
               "radioButtonNum "
               "pushButtonSubmit pushButtonClose"), {}, {}, {QStringLiteral("pushButtonOpen")}},
        {QStringLiteral("DialogToday"), make<DialogToday>(),
         chain("tabWidget "
               "checkBoxProvince comboBoxProvince checkBoxCity comboBoxCity pushButtonChange "
               "pushButtonAdd "
               "listView "
               "pushButtonClear pushButton")},
        {QStringLiteral("DialogViewFeeDetail"), make<DialogViewFeeDetail>(),
         chain("tabWidget "
               "tableWidget "
               "buttonBox/确定 buttonBox/取消")},
        {QStringLiteral("DialogViewFeeDetail 业务规则"), make<DialogViewFeeDetail>(),
         chain("tabWidget "
               "webView "
               "buttonBox/确定 buttonBox/取消"), showTab(QStringLiteral("tabWidget"), 1)},
        {QStringLiteral("DialogSubmitResponseDetail"), make<quickcheck::DialogSubmitResponseDetail>(),
         chain("textBrowser "
               "buttonBox/复制 buttonBox/关闭")},
    };
}
