#include "DialogAccountInfo.h"
#include "ui_DialogAccountInfo.h"

#include "SignOnHash.h"

#include <shared/common/TabChain.h>

#include <QPointer>

DialogAccountInfo::DialogAccountInfo(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogAccountInfo)
{
    m_ui->setupUi(this);
    // The status panel and the profile form have fixed heights: they stand at the top.
    m_ui->verticalLayout_2->addWidget(&m_userLogon, 0, Qt::AlignTop);
    m_ui->verticalLayout_3->addWidget(&m_editUserInfo, 0, Qt::AlignTop);
    m_ui->verticalLayout_4->addWidget(&m_hvFee);
    m_ui->verticalLayout_5->addWidget(&m_srvInfo);
    // The forms of the tabs come before the dialog's buttons.
    TabChain::link({&m_srvInfo, m_ui->buttonBox});
    connect(&m_srvInfo, &FormSrvInfo::updateDunmereAccount, this, &DialogAccountInfo::onDunmere);
    connect(&m_srvInfo, &FormSrvInfo::updateTessalyAccount, this, &DialogAccountInfo::onTessaly);
}

// The forms are members: they leave their tabs after this body, in reverse order.
DialogAccountInfo::~DialogAccountInfo()
{
    delete m_ui;
}

void DialogAccountInfo::setAccountInfo(QMap<QString, QString> info)
{
    // The profile and the service list each wait for a call: the dialog may go meanwhile.
    const QPointer<DialogAccountInfo> self(this);
    m_userLogon.setLoginInfo(info);
    m_editUserInfo.setUserHash(SignOnHash::of(info));
    if (!self)
        return;
    m_srvInfo.setUserHash(SignOnHash::of(info));
    if (!self)
        return;
    m_hvFee.setUserHash(SignOnHash::of(info));
}

void DialogAccountInfo::resetAccountInfo()
{
    m_editUserInfo.setUserHash(QString());
    m_srvInfo.setUserHash(QString());
    m_hvFee.setUserHash(QString());
    m_userLogon.setLoginInfo(QMap<QString, QString>());
}

void DialogAccountInfo::onTessaly(QMap<QString, QString> info)
{
    emit updateTessalyAccount(info);
}

void DialogAccountInfo::onDunmere(QMap<QString, QString> info)
{
    emit updateDunmereAccount(info);
}
