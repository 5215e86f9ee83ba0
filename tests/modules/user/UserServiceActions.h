/*
 * Builds the account pages' service actions as a user would set them off, keyed by a readable case
 * name. Each entry is brace-initialised from three values: the list of service method names it
 * calls, the return text the server should give, and a callable that creates the page, drives it
 * and ends with the click or call that reaches the service. Each callable moves every widget it
 * creates into the vector it is passed, so the caller decides when those widgets die.
 */
#pragma once

#include <user/DialogBindSystem.h>
#include <user/DialogChangePass.h>
#include <user/DialogLogin.h>
#include <user/FormEditUserInfo.h>
#include <user/FormSrvInfo.h>
#include <user/FormUserLogon.h>
#include <user/UserRegistration.h>

#include "UserTestHelpers.h"

#include <HostileService.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

// The service actions of the account pages, each as a user sets it off, for the tests that
// play a hostile service or end a page while its call waits.
namespace UserTest {


using HostileService::Action;

// A reply with rtnCode 0 and a memo. The dialog tests show such a reply is shown as a message and
// does not count as a success.
inline const QString Refusal = QStringLiteral("{\"rtnCode\":0,\"rtnMemo\":\"m\"}");
// Carries the whole user record the login reads. The "sign-in, status panel" case uses it so that
// the sign-in succeeds and the panel gets filled.
inline const QString LoginReply = QStringLiteral(
    "{\"rtnCode\":1,\"rtnMemo\":\"ok\",\"userHash\":\"sh-77\","
    "\"user\":{\"userid\":\"7\",\"usercode\":\"ABC\",\"username\":\"n\",\"lastlogintime\":\"t\","
    "\"lastloginip\":\"ip\",\"starttime\":\"s\",\"endtime\":\"e\",\"remainmoney\":\"10\",\"summoney\":\"20\","
    "\"giftmoney\":\"3\",\"sumgiftmoney\":\"4\",\"regtype\":\"normal\"}}");

// Shared by both sign-in cases, which differ only in the reply. The dialog and the panel are
// pushed into owner, so both outlive this function.
inline void signIn(std::vector<std::unique_ptr<QWidget>> &owner)
{
    auto *dialog = new DialogLogin;
    owner.emplace_back(dialog);
    // The signed-on panel shows what the login brought.
    auto *panel = new FormUserLogon;
    owner.emplace_back(panel);
    panel->show();
    // Connected before the click, so that a successful sign-in hands its account map to the panel.
    QObject::connect(dialog, &DialogLogin::ssoLoginSucceed, panel, &FormUserLogon::setLoginInfo);
    dialog->show();
    // The user-code box is an editable combo, so the code goes in as edit text rather than as a
    // selected item.
    child<QComboBox>(dialog, "comboBoxUserCode")->setEditText(QStringLiteral("abc"));
    child<QLineEdit>(dialog, "lineEditUserPwd")->setText(QStringLiteral("123456"));
    // Copies the captcha label's current text, so the captcha check passes and the call reaches
    // the service.
    child<QLineEdit>(dialog, "lineEditValidateCode")->setText(captcha(dialog)->text());
    QTest::mouseClick(child<QPushButton>(dialog, "pushButtonLogin"), Qt::LeftButton);
}

inline QMap<QString, Action> actions()
{
    // QMap keeps its entries sorted by name, so callers iterate the cases in alphabetical order,
    // not in insertion order.
    QMap<QString, Action> all;
    all.insert(QStringLiteral("sign-in refused"), {{"UserLogin"}, Refusal, signIn});
    all.insert(QStringLiteral("sign-in, status panel"), {{"UserLogin"}, LoginReply, signIn});
    all.insert(QStringLiteral("password change"), {{"ChgUserPwd"}, Refusal, [](auto &owner) {
        auto *dialog = new DialogChangePass;
        owner.emplace_back(dialog);
        dialog->setUserHash(QStringLiteral("h1"));
        dialog->show();
        for (const char *name : {"oldPassEdit", "newPassEdit", "newPass2Edit"})
            child<QLineEdit>(dialog, name)->setText(QStringLiteral("pw"));
        child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    }});
    all.insert(QStringLiteral("profile edit"), {{"EditUserInfo"}, Refusal, [](auto &owner) {
        auto *form = new FormEditUserInfo;
        owner.emplace_back(form);
        form->setUserHash(QStringLiteral("h1"));
        form->show();
        child<QLineEdit>(form, "lineEditQQ")->setText(QStringLiteral("12345"));
        child<QLineEdit>(form, "lineEditEmail")->setText(QStringLiteral("a@b.cn"));
        child<QPushButton>(form, "pushButtonEdit")->click();
    }});
    all.insert(QStringLiteral("provider binding"), {{"BindSysAccount"}, Refusal, [](auto &owner) {
        auto *dialog = new DialogBindSystem;
        owner.emplace_back(dialog);
        dialog->setSysRegInfo(QStringLiteral("1"), QStringLiteral("h1"));
        dialog->show();
        child<QLineEdit>(dialog, "lineEditUserID")->setText(QStringLiteral("t-user"));
        child<QLineEdit>(dialog, "lineEditValidateCode")->setText(child<QLabel>(dialog, "labelCode")->text());
        child<QPushButton>(dialog, "pushButtonBindService")->click();
    }});
    // Unlike the binding case, no captcha is typed. The opening button goes ahead without one, as
    // the bind-dialog test checks.
    all.insert(QStringLiteral("provider account opening"), {{"RegSysAccount"}, Refusal, [](auto &owner) {
        auto *dialog = new DialogBindSystem;
        owner.emplace_back(dialog);
        dialog->setSysRegInfo(QStringLiteral("1"), QStringLiteral("h1"));
        dialog->show();
        child<QPushButton>(dialog, "pushButtonRegService")->click();
    }});
    // Creates no widget, so the owner vector is ignored. The result of send goes straight to
    // showOutcome.
    all.insert(QStringLiteral("registration"), {{"UserReg"}, Refusal, [](auto &) {
        UserRegistration::showOutcome(UserRegistration::send(QStringLiteral("u"), QStringLiteral("p"), {}));
    }});
    all.insert(QStringLiteral("service list"), {{"GetUserSSO"}, QStringLiteral(
        "{\"rtnCode\":1,\"rtnMemo\":\"\",\"rsCount\":1,\"r1\":{\"serialnum\":\"1\",\"userID\":\"7\","
        "\"sysCode\":\"3\",\"userCode\":\"abc\",\"userMoney\":\"10\",\"userGiftMoney\":\"1\",\"status\":\"\","
        "\"starttime\":\"s1\",\"endtime\":\"e1\"}}"), [](auto &owner) {
        auto *form = new FormSrvInfo;
        owner.emplace_back(form);
        form->resize(700, 300);
        form->show();
        // setUserHash is the last step, taken after the form has been sized and shown.
        form->setUserHash(QStringLiteral("h1"));
    }});
    return all;
}


} // namespace UserTest
