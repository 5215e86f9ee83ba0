/*
 * Runs the dialog that opens a new provider service account, or binds an existing one, for the
 * signed-on user. setSysRegInfo has to supply the system code and user hash before either button
 * is used, because both requests send them. Registration also sends a source tag followed by the
 * app version. Binding first compares the typed code with the shown four-digit code, then sends
 * the typed user id and password. Each request blocks inside the SsoLink call, so a QPointer is
 * checked afterwards in case the dialog was deleted meanwhile.
 */
#include "DialogBindSystem.h"
#include "ui_DialogBindSystem.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <shared/common/ServerMessage.h>
#include <sso-client/RespBindSysAccount.h>
#include <sso-client/RespRegSysAccounts.h>
#include <shared/common/ServerMessage.h>
#include <sso-client/SsoLink.h>

#include <QDebug>
#include <QMessageBox>
#include <QPointer>
#include <QRandomGenerator>

namespace {
// The hook lives in a function-local static, so it is built on first use and shared by every
// dialog. An empty function means the random generator is used.
std::function<int()> &codeSource()
{
    static std::function<int()> source;
    return source;
}

const QString ProductTitle = QStringLiteral("Halvane");
} // namespace

DialogBindSystem::DialogBindSystem(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogBindSystem)
{
    ui->setupUi(this);
    genValidateCode();
    ui->buttonBox->hide();
    setFixedHeight(200);
    setFixedWidth(300);
}

DialogBindSystem::~DialogBindSystem()
{
    delete ui;
    DebugLine::write(QStringLiteral("DialogBindSystem Destroyed."));
}

void DialogBindSystem::setCodeSource(std::function<int()> source)
{
    codeSource() = std::move(source);
}

void DialogBindSystem::setSysRegInfo(QString sysCode, QString userHash)
{
    m_sysCode = sysCode;
    m_userHash = userHash;
}

void DialogBindSystem::genValidateCode()
{
    // bounded(9999) yields 0 to 9998, so four digits always suffice.
    const int n = codeSource() ? codeSource()() : int(QRandomGenerator::global()->bounded(9999));
    // Zeros are put in front and the last four characters are kept. For example, 7 becomes "0007"
    // and 123 becomes "0123", while a source value above 9999 keeps only its last four digits.
    ui->labelCode->setText((QStringLiteral("00000") + QString::number(n)).right(4));
}

void DialogBindSystem::on_pushButtonRegService_clicked()
{
    // The button stays disabled during the blocking call, so a second click cannot start another
    // registration.
    ui->pushButtonRegService->setEnabled(false);
    QPointer<DialogBindSystem> self(this);
    sso::SsoLink link;
    const QString reply = link.regSysAccount(m_sysCode, m_userHash,
                                             QLatin1String(NumCheckConstants::ParamSource) + KOVDataBase::getAppVersion());
    // Nothing is told about a dialog that went during the call.
    if (!self)
        return;
    const sso::RespRegSysAccounts answer(reply);
    // The reply carries no credential.
    qDebug().noquote() << reply;
    // An empty reply is treated as a network failure before the parsed code is looked at.
    if (reply.isEmpty()) {
        QMessageBox::warning(nullptr, ProductTitle, QStringLiteral("网络连接失败！"));
    } else if (answer.getRtnCode() == 1) {
        QMessageBox::information(nullptr, ProductTitle, QStringLiteral("恭喜，服务开通成功,下次登录时生效！"));
        // The message box runs its own loop, so the dialog is checked again before its flag and
        // close() are touched.
        if (self) {
            m_serviceOpen = true;
            close();
        }
    } else {
        ServerMessage::critical(nullptr, ProductTitle, answer.getRtnMemo());
    }
    // Whatever the outcome, the button is enabled again only if the dialog still exists.
    if (self)
        ui->pushButtonRegService->setEnabled(true);
}

void DialogBindSystem::on_pushButtonBindService_clicked()
{
    // The match must be exact, leading zeros included. A wrong code shows an error and then draws
    // a new one.
    if (ui->lineEditValidateCode->text() != ui->labelCode->text()) {
        const QPointer<DialogBindSystem> self(this);
        ServerMessage::critical(this, QStringLiteral("提示"), QStringLiteral("验证码不正确!"));
        if (self)
            genValidateCode();
        return;
    }
    ui->pushButtonBindService->setEnabled(false);
    QPointer<DialogBindSystem> self(this);
    sso::SsoLink link;
    // The password is sent as typed, together with the user id, the system code and the user hash.
    const QString reply = link.bindSysAccount(m_sysCode, ui->lineEditUserID->text(), ui->lineEditUserPwd->text(),
                                              m_userHash);
    if (!self)
        return;
    const sso::RespBindSysAccount answer(reply);
    if (reply.isEmpty()) {
        QMessageBox::warning(nullptr, ProductTitle, QStringLiteral("网络连接失败！"));
    } else if (answer.getRtnCode() == 1) {
        QMessageBox::information(nullptr, ProductTitle, QStringLiteral("恭喜，服务绑定成功,下次登录时生效！"));
        if (self) {
            m_serviceOpen = true;
            close();
        }
    } else {
        ServerMessage::critical(nullptr, ProductTitle, answer.getRtnMemo());
    }
    // Once the request is over, a new code is drawn for the next attempt and the button comes
    // back.
    if (!self)
        return;
    genValidateCode();
    ui->pushButtonBindService->setEnabled(true);
}
