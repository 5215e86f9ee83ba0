/*
 * Lists the Tab chains of the user module's dialogs and its registration form. Before the rows are
 * built, the single sign-on host is set to the local machine and the service port to 1.
 * DialogAccountInfo and DialogBindSystem each get a row per tab: one row walks the tab the dialog
 * opens on, with no arrange, and the others choose their tab through showTab. FormDefaultUserReg
 * has its folded fields unfolded before its walk.
 */
#include "TabRow.h"

#include <user/DialogAccountInfo.h>
#include <user/DialogBindSystem.h>
#include <user/DialogChangePass.h>
#include <user/DialogHvFeeQuery.h>
#include <user/DialogLogin.h>
#include <user/DialogRegister.h>
#include <user/DialogUserReg.h>
#include <user/FormDefaultUserReg.h>

#include <SqlTestHelpers.h>

using TabRows::chain;
using TabRows::make;
using TabRows::showTab;

namespace {

// The optional fields and their button, which the registration keeps folded away, shown: the
// whole order of the form.
void unfold(QWidget *form)
{
    // Hidden widgets and their children take no focus, so without these two show() calls the walk
    // would skip the folded fields and pushButtonMore.
    form->findChild<QWidget *>(QStringLiteral("widgetOpitonal"))->show();
    form->findChild<QWidget *>(QStringLiteral("pushButtonMore"))->show();
    // lineEditCity is the chain's first name and the walk starts from the focused widget, so the
    // focus is put there, as after a Tab press.
    form->findChild<QWidget *>(QStringLiteral("lineEditCity"))->setFocus(Qt::TabFocusReason);
}

} // namespace

// The host and port are set once for the whole program, since tabRows is called once, after the
// databases are open.
QVector<TabRow> tabRows()
{
    // No service answers: the dialogs are only shown.
    SqlTest::exec(QStringLiteral("update sys.config set value='127.0.0.1' where name='sso_host'"));
    // Set before the rows are returned, so the port is in place before any row's build runs.
    qputenv("KOV_SERVICE_PORT", "1");

    // The names with a parent part, as DialogAccountInfo/tabWidget beside FormSrvInfo/tabWidget,
    // tell apart widgets that share the name tabWidget. The rows without arrange start on the tab
    // named in the row (服务信息, 已有系统账号), and the showTab rows choose the others by index.
    return {
        {QStringLiteral("DialogLogin"), make<DialogLogin>(),
         chain("comboBoxUserCode "
               "lineEditUserPwd "
               "lineEditValidateCode "
               "comboBoxCorp "
               "checkBoxRememberPassword checkBoxAutoLogin "
               "pushButtonLogin")},
        {QStringLiteral("DialogRegister"), make<DialogRegister>(),
         chain("lineEditUserID "
               "lineEditUserPwd "
               "lineEditUserPwd2 "
               "lineEditQQ "
               "lineEditEmail "
               "lineEditValidateCode "
               "pushButtonRegister")},
        {QStringLiteral("DialogUserReg"), make<DialogUserReg>(),
         chain("lineEditUserID "
               "lineEditUserPwd "
               "lineEditUserPwd2 "
               "lineEditQQ "
               "lineEditEmail "
               "lineEditValidateCode "
               "pushButtonRegister")},
        {QStringLiteral("FormDefaultUserReg, every field shown"), make<FormDefaultUserReg>(),
         chain("lineEditCity "
               "lineEditPhone "
               "lineEditWW "
               "lineEditCorpName "
               "lineEditUserName "
               "lineEditUserID "
               "lineEditUserPwd "
               "lineEditUserPwd2 "
               "lineEditQQ "
               "lineEditEmail "
               "lineEditValidateCode "
               "pushButtonRegister "
               "pushButtonMore"), unfold},
        {QStringLiteral("DialogAccountInfo, opened on 服务信息"), make<DialogAccountInfo>(),
         chain("DialogAccountInfo/tabWidget "
               "FormSrvInfo/tabWidget "
               "buttonBox/确定 buttonBox/取消")},
        {QStringLiteral("DialogAccountInfo 登录信息"), make<DialogAccountInfo>(),
         chain("DialogAccountInfo/tabWidget "
               "commandLinkButtonChangePass "
               "buttonBox/确定 buttonBox/取消"), showTab(QStringLiteral("tabWidget"), 0)},
        {QStringLiteral("DialogAccountInfo 账户资料"), make<DialogAccountInfo>(),
         chain("DialogAccountInfo/tabWidget "
               "lineEditName lineEditPhone lineEditEmail "
               "lineEditCity lineEditWW lineEditQQ "
               "lineEditCorp "
               "pushButtonRefresh pushButtonEdit "
               "buttonBox/确定 buttonBox/取消"), showTab(QStringLiteral("tabWidget"), 1)},
        {QStringLiteral("DialogAccountInfo 缴费记录"), make<DialogAccountInfo>(),
         chain("DialogAccountInfo/tabWidget "
               "FormHvFee/tabWidget "
               "dateEditStart dateEditEnd pushButtonQueryPayInfo "
               "buttonBox/确定 buttonBox/取消"), showTab(QStringLiteral("tabWidget"), 2)},
        {QStringLiteral("DialogBindSystem, opened on 已有系统账号"), make<DialogBindSystem>(),
         chain("tabWidget "
               "lineEditUserID "
               "lineEditUserPwd "
               "lineEditValidateCode "
               "pushButtonBindService")},
        {QStringLiteral("DialogBindSystem 开通新服务"), make<DialogBindSystem>(),
         chain("tabWidget "
               "pushButtonRegService"), showTab(QStringLiteral("tabWidget"), 0)},
        {QStringLiteral("DialogChangePass"), make<DialogChangePass>(),
         chain("oldPassEdit "
               "newPassEdit "
               "newPass2Edit "
               "buttonBox/更改 buttonBox/关闭")},
        {QStringLiteral("DialogHvFeeQuery"), make<DialogHvFeeQuery>(),
         chain("tabWidget "
               "dateEditStart dateEditEnd pushButtonQueryPayInfo "
               "buttonBox/确定 buttonBox/取消")},
    };
}
