/*
 * Shows the signed-on user's login details on fixed-size labels and keeps the sign-on hash for the
 * change-password link. setLoginInfo fills every label from the account map and stores the hash
 * from SignOnHash. When that hash is empty, it overwrites the labels with the "N/A" texts. The
 * change-password link refuses to open its dialog until a hash is stored.
 */
#include "FormUserLogon.h"
#include "ui_FormUserLogon.h"

#include "DialogChangePass.h"
#include "SignOnHash.h"

#include <base/DebugLine.h>
#include <page/Account.h>
#include <shared/common/ModalDialog.h>
#include <shared/common/ServerMessage.h>

#include <QMessageBox>

FormUserLogon::FormUserLogon(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::FormUserLogon)
{
    m_ui->setupUi(this);
    // Fixed at 240 by 240 pixels, so long values do not resize the tab.
    setFixedSize(240, 240);
    m_ui->labelWelcome->setStyleSheet(QStringLiteral("font:bold"));
}

FormUserLogon::~FormUserLogon()
{
    delete m_ui;
    DebugLine::write(QStringLiteral("KOVUser.FormUserLogon Destroyed."));
}

void FormUserLogon::setLoginInfo(QMap<QString, QString> info)
{
    // The values come from the sign-on service.
    const auto showText = [](QLabel *label, const QString &text) {
        // Plain text, so values from the service are never read as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    };
    const auto show = [&info, &showText](QLabel *label, const QString &text, const char *key) {
        // A missing key gives an empty value, so the label ends after its colon.
        showText(label, text.arg(info.value(QLatin1String(key))));
    };
    showText(m_ui->labelWelcome, QStringLiteral("欢迎您，%1").arg(Account::fromMap(info).userCode()));
    show(m_ui->labelLastLoginIP, QStringLiteral("上次登录地址：%1"), "lastloginip");
    show(m_ui->labelLastLoginTime, QStringLiteral("上次登录时间：%1"), "lastlogintime");
    show(m_ui->labelRemainMoney, QStringLiteral("当前可用余额：%1"), "remainmoney");
    show(m_ui->labelGiftMoney, QStringLiteral("当前赠送余额：%1"), "gifmoney");
    show(m_ui->labelSumMoney, QStringLiteral("累计消费金额：%1"), "summoney");
    show(m_ui->labelSumGiftMoney, QStringLiteral("累计赠送消费：%1"), "sumgiftmoney");
    // Kept for the change-password dialog; an empty hash means nobody is signed on.
    m_userHash = SignOnHash::of(info);
    if (m_userHash.isEmpty())
        resetLoginInfo();
}

void FormUserLogon::resetLoginInfo()
{
    m_ui->labelWelcome->setText(QStringLiteral("欢迎您，"));
    m_ui->labelLastLoginTime->setText(QStringLiteral("上次登录时间：N/A"));
    m_ui->labelLastLoginIP->setText(QStringLiteral("上次登录地址：N/A"));
    m_ui->labelRemainMoney->setText(QStringLiteral("当前可用余额：N/A"));
    m_ui->labelGiftMoney->setText(QStringLiteral("当前赠送余额：N/A"));
    m_ui->labelSumMoney->setText(QStringLiteral("累计消费金额：N/A"));
    m_ui->labelSumGiftMoney->setText(QStringLiteral("累计赠送消费：N/A"));
}

void FormUserLogon::on_commandLinkButtonChangePass_clicked()
{
    if (m_userHash.isEmpty()) {
        ServerMessage::critical(this, QStringLiteral("提示"),
                              QStringLiteral("您现在还未登录，请登录后再操作！"));
        return;
    }
    // The dialog has this form as its parent and receives the stored hash before it runs modally.
    ModalDialog<DialogChangePass> dialog(new DialogChangePass(this));
    dialog->setUserHash(m_userHash);
    dialog.exec();
}
