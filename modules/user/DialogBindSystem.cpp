/*
 * Runs the provider-binding dialog. A local code is drawn at construction, and the bind button
 * compares it with the user's entry before sending the credentials. The open button requests a new
 * provider account for this client. Both disable their button, make a blocking account-service
 * call, then pass the reply to reportReply(), which shows the outcome and, on success, marks the
 * service open and closes the dialog.
 */
#include "DialogBindSystem.h"
#include "ui_DialogBindSystem.h"

#include "UserRegistration.h"
#include "ValidateCode.h"

#include <base/DebugLine.h>
#include <shared/common/ServerMessage.h>
#include <sso-client/RespBindSysAccount.h>
#include <sso-client/RespRegSysAccounts.h>
#include <sso-client/SsoLink.h>

#include <QMessageBox>
#include <QPointer>

namespace {
const QString Title = QStringLiteral("Halvane");
} // namespace

DialogBindSystem::DialogBindSystem(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogBindSystem)
{
    m_ui->setupUi(this);
    genValidateCode();
    m_ui->buttonBox->hide();
}

DialogBindSystem::~DialogBindSystem()
{
    delete m_ui;
    DebugLine::write(QStringLiteral("KOVUser.DialogBindSystem Destroyed."));
}

void DialogBindSystem::setSysRegInfo(QString sysCode, QString userHash)
{
    m_sysCode = sysCode;
    m_userHash = userHash;
}

void DialogBindSystem::genValidateCode()
{
    m_ui->labelCode->setText(ValidateCode::generate());
}

bool DialogBindSystem::serviceIsOpen() const
{
    return m_open;
}

template <class Response>
bool DialogBindSystem::reportReply(const QString &reply, const QString &success)
{
    // Each message box runs its own event loop, during which the dialog may be destroyed; the
    // guard tells whether members can still be touched.
    const QPointer<DialogBindSystem> self(this);
    if (reply.isEmpty()) {
        ServerMessage::warning(nullptr, Title, QStringLiteral("网络连接失败！"));
    } else {
        const Response response(reply);
        if (response.getRtnCode() == 1) {
            ServerMessage::information(nullptr, Title, success);
            if (!self)
                return false;
            m_open = true;
            close();
        } else {
            ServerMessage::critical(nullptr, Title, response.getRtnMemo());
        }
    }
    return !self.isNull();
}

void DialogBindSystem::on_pushButtonBindService_clicked()
{
    // A wrong code draws a new one and sends nothing.
    if (m_ui->lineEditValidateCode->text() != m_ui->labelCode->text()) {
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("验证码不正确!"));
        genValidateCode();
        return;
    }
    m_ui->pushButtonBindService->setEnabled(false);

    QPointer<DialogBindSystem> self(this);
    QString reply;
    {
        // The link exists only for this one call and is gone before the guard is checked.
        sso::SsoLink link;
        reply = link.bindSysAccount(m_sysCode, m_ui->lineEditUserID->text(),
                                    m_ui->lineEditUserPwd->text(), m_userHash);
    }
    if (!self || !reportReply<sso::RespBindSysAccount>(reply, QStringLiteral("恭喜，服务绑定成功!")))
        return;
    // Reached after a failure and also after a success that already closed the dialog: a fresh
    // code is drawn and the button comes back for another try.
    genValidateCode();
    m_ui->pushButtonBindService->setEnabled(true);
}

void DialogBindSystem::on_pushButtonRegService_clicked()
{
    m_ui->pushButtonRegService->setEnabled(false);

    QPointer<DialogBindSystem> self(this);
    QString reply;
    {
        sso::SsoLink link;
        reply = link.regSysAccount(m_sysCode, m_userHash, UserRegistration::clientId());
    }
    if (!self || !reportReply<sso::RespRegSysAccounts>(reply, QStringLiteral("恭喜，服务开通成功！")))
        return;
    m_ui->pushButtonRegService->setEnabled(true);
}
