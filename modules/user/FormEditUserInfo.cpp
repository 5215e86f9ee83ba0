/*
 * Shows and edits the signed-on user's profile through the account service. setUserHash keeps the
 * hash that every service call needs: an empty hash clears the seven edits, and any other hash
 * reloads them. Refresh and edit both refuse to run without a hash. Each call creates an SsoLink
 * in its own scope, waits for the reply, checks that the form still exists, and then reads the
 * return code of the parsed response.
 */
#include "FormEditUserInfo.h"
#include "ui_FormEditUserInfo.h"

#include <base/DebugLine.h>
#include <shared/common/ServerMessage.h>
#include <sso-client/RespEditUserInfo.h>
#include <sso-client/RespGetHvUserInfo.h>
#include <sso-client/SsoLink.h>

#include <QMessageBox>
#include <QPointer>
#include <QRegExp>
#include <QRegExpValidator>

namespace {
const QString Title = QStringLiteral("Halvane");

void refuseSignedOut(QWidget *parent)
{
    ServerMessage::critical(parent, QStringLiteral("提示"), QStringLiteral("您现在还未登录，请登录后再操作！"));
}
} // namespace

FormEditUserInfo::FormEditUserInfo(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::FormEditUserInfo)
{
    m_ui->setupUi(this);
    // The edits start empty until a hash is set.
    clearUserInfo();
    setFixedHeight(240);
    // 1 to 10 digits: an empty QQ field fails, so saving needs both a QQ number and an e-mail.
    m_ui->lineEditQQ->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("\\d{1,10}")), this));
    m_ui->lineEditEmail->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("[a-zA-Z0-9_]+\\@[a-zA-Z0-9_]+(\\.[a-zA-Z0-9]+)+")), this));
}

FormEditUserInfo::~FormEditUserInfo()
{
    delete m_ui;
    DebugLine::write(QStringLiteral("KOVUser.FormEditUserInfo Destroyed."));
}

void FormEditUserInfo::setUserHash(QString userHash)
{
    // An empty hash clears the edits here instead of reaching the refresh slot, which would refuse
    // it with a message.
    m_userHash = userHash;
    if (m_userHash.isEmpty())
        clearUserInfo();
    else
        on_pushButtonRefresh_clicked();
}

void FormEditUserInfo::clearUserInfo()
{
    for (QLineEdit *edit : {m_ui->lineEditName, m_ui->lineEditPhone, m_ui->lineEditEmail,
                            m_ui->lineEditCity, m_ui->lineEditWW, m_ui->lineEditQQ, m_ui->lineEditCorp})
        edit->clear();
}

void FormEditUserInfo::on_pushButtonRefresh_clicked()
{
    if (m_userHash.isEmpty()) {
        refuseSignedOut(this);
        return;
    }
    // Both buttons stay off while the reply is awaited, so no second call can start.
    m_ui->pushButtonRefresh->setEnabled(false);
    m_ui->pushButtonEdit->setEnabled(false);

    QPointer<FormEditUserInfo> self(this);
    QString reply;
    {
        // The link lives only for the call; only the reply string outlives it.
        sso::SsoLink link;
        reply = link.getHVUserInfo(m_userHash);
    }
    if (!self)
        return;
    const sso::RespGetHvUserInfo response(reply);
    // Only return code 1 fills the edits. Any other code leaves them as they were and shows no
    // message.
    if (response.getRtnCode() == 1) {
        m_ui->lineEditEmail->setText(response.getUserEmail());
        m_ui->lineEditPhone->setText(response.getUserPhone());
        m_ui->lineEditQQ->setText(response.getUserQQ());
        m_ui->lineEditWW->setText(response.getUserWW());
        m_ui->lineEditCity->setText(response.getCity());
        m_ui->lineEditCorp->setText(response.getCompanyName());
        m_ui->lineEditName->setText(response.getUserName());
    }
    m_ui->pushButtonRefresh->setEnabled(true);
    m_ui->pushButtonEdit->setEnabled(true);
}

void FormEditUserInfo::on_pushButtonEdit_clicked()
{
    if (m_userHash.isEmpty()) {
        refuseSignedOut(this);
        return;
    }
    if (!m_ui->lineEditQQ->hasAcceptableInput() || !m_ui->lineEditEmail->hasAcceptableInput()) {
        ServerMessage::critical(nullptr, Title, QStringLiteral("邮箱或QQ不合法！"));
        return;
    }

    QPointer<FormEditUserInfo> self(this);
    QString reply;
    {
        sso::SsoLink link;
        reply = link.userEdit(m_ui->lineEditName->text(), m_ui->lineEditCorp->text(),
                              m_ui->lineEditQQ->text(), m_ui->lineEditWW->text(),
                              m_ui->lineEditEmail->text(), m_ui->lineEditPhone->text(),
                              m_ui->lineEditCity->text(), m_userHash);
    }
    if (!self)
        return;
    const sso::RespEditUserInfo response(reply);
    // Return code 0 shows the service's own memo, -1 a session timeout and 1 success. Any other
    // code is appended to the unknown-error text.
    switch (response.getRtnCode()) {
    case 0:
        ServerMessage::critical(nullptr, Title, response.getRtnMemo());
        break;
    case -1:
        ServerMessage::critical(nullptr, Title, QStringLiteral("用户登录超时，请重新登录！"));
        break;
    case 1:
        ServerMessage::information(nullptr, Title, QStringLiteral("用户信息修改成功！"));
        break;
    default:
        ServerMessage::critical(nullptr, Title,
                              QStringLiteral("未知错误！错误代码%1").arg(response.getRtnCode()));
        break;
    }
}
