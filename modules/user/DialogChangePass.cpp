/*
 * Runs the password-change dialog. The accept handler checks the entries, sends the change through
 * a short-lived account-service link while the button box is disabled, and reports the outcome by
 * its return code.
 */
#include "DialogChangePass.h"
#include "ui_DialogChangePass.h"

#include <base/DebugLine.h>
#include <shared/common/ServerMessage.h>
#include <sso-client/RespChangePass.h>
#include <sso-client/SsoLink.h>

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {
const QString Title = QStringLiteral("结果");
} // namespace

DialogChangePass::DialogChangePass(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogChangePass)
{
    m_ui->setupUi(this);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("更改"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("关闭"));
}

DialogChangePass::~DialogChangePass()
{
    delete m_ui;
    DebugLine::write(QStringLiteral("KOVUser.DialogChangePass Destroyed."));
}

void DialogChangePass::setUserHash(const QString &userHash)
{
    m_userHash = userHash;
}

void DialogChangePass::on_buttonBox_accepted()
{
    const QString oldPassword = m_ui->oldPassEdit->text();
    const QString newPassword2 = m_ui->newPass2Edit->text();
    const QString newPassword = m_ui->newPassEdit->text();
    // The match check comes first; two empty new fields pass it and are then caught by the
    // emptiness check.
    if (newPassword2 != newPassword) {
        ServerMessage::critical(this, Title, QStringLiteral("两次输入的密码不一致！"));
        return;
    }
    if (oldPassword.isEmpty() || newPassword.isEmpty()) {
        ServerMessage::critical(this, Title, QStringLiteral("密码不能为空！"));
        return;
    }

    m_ui->buttonBox->setEnabled(false);
    QPointer<DialogChangePass> self(this);
    QString reply;
    {
        sso::SsoLink link;
        reply = link.changePass(oldPassword, newPassword, m_userHash);
    }
    // The call waits in an event loop; if the dialog was destroyed meanwhile, none of its members
    // may be touched.
    if (!self)
        return;
    m_ui->buttonBox->setEnabled(true);

    if (reply.isEmpty()) {
        ServerMessage::warning(this, Title, QStringLiteral("网络连接失败！"));
        return;
    }
    const sso::RespChangePass response(reply);
    // Return code 1 means success and -1 a timed-out sign-on; any other code shows the server's
    // own message.
    if (response.getRtnCode() == 1) {
        m_ui->oldPassEdit->clear();
        m_ui->newPassEdit->clear();
        m_ui->newPass2Edit->clear();
        ServerMessage::information(this, Title, QStringLiteral("密码修改成功！"));
        // The information box runs its own event loop, so the guard is checked again before
        // closing.
        if (self)
            close();
    } else if (response.getRtnCode() == -1) {
        ServerMessage::critical(this, Title, QStringLiteral("登录超时，请重新登录！"));
    } else {
        ServerMessage::critical(this, Title, response.getRtnMemo());
    }
}
