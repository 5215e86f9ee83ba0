/*
 * Quick-check upload form: on top of the UploadForm base's file path, memo and segment controls,
 * it shows the signed-in user's daily submit quota. Each setAccountInfo() restarts a 100 ms timer,
 * so a burst of account maps leads to one query. onTimeOut() then calls the service synchronously,
 * and m_quotaCall points at that call's link while it runs so the destructor or an account change
 * can abort it.
 */
#include "FormUpload.h"
#include "ui_FormUpload.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <page/Account.h>
#include <vorn-client/RespGetUserSHKJServiceInfo.h>
#include <vorn-client/VornLink2.h>

#include <QPointer>
#include <QTimer>

using namespace RiddleConstants;

FormUpload::FormUpload(QWidget *parent)
    : UploadForm(parent)
    , ui(new Ui::FormUpload)
    , m_quotaTimer(new QTimer)
{
    ui->setupUi(this);
    m_quotaTimer->setInterval(100);
    m_quotaTimer->stop();
    connect(m_quotaTimer, &QTimer::timeout, this, &FormUpload::onTimeOut);
    bind({ui->lineEditFilePath, ui->lineEditMemo, ui->radioButtonSeg, nullptr}, QLatin1String(ModuleId), true);
    setClientID(QLatin1String(ClientId));
}

FormUpload::~FormUpload()
{
    if (m_quotaCall)
        m_quotaCall->abort();
    m_quotaTimer->stop();
    delete m_quotaTimer;
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormUpload Destroyed."));
}

void FormUpload::setAccountInfo(QMap<QString, QString> accountInfo)
{
    const QString hash = Account::fromMap(accountInfo).ssoHash();
    // Only a different sso hash aborts the call in progress; a new map for the same account lets
    // it finish.
    if (m_quotaCall && hash != Account::fromMap(m_accountInfo).ssoHash())
        m_quotaCall->abort();
    m_accountInfo = accountInfo;
    setUserCode(Account::fromMap(m_accountInfo).userCode());
    m_quotaTimer->start(100);
}

void FormUpload::onTimeOut()
{
    m_quotaTimer->stop();
    QPointer<FormUpload> guard(this);
    vorn::VornLink2 link(KOVDataBase::getVornHost(), QLatin1String(VornPort));
    const QString hash = Account::fromMap(m_accountInfo).ssoHash();
    // Points at a link on this stack frame; it is cleared below once the call returns and the form
    // is known to still exist.
    m_quotaCall = &link;
    const vorn::RespGetUserSHKJServiceInfo reply(link.getUserSHKJServiceInfo(hash));
    // The form may have been closed, or given another account, while the call waited.
    if (!guard)
        return;
    m_quotaCall = nullptr;
    // A reply for an account that has since changed is dropped; the restarted timer queries again
    // for the new one.
    if (hash != Account::fromMap(m_accountInfo).ssoHash())
        return;
    if (reply.getRtnCode() != 1) {
        ui->labelTip->setText(QStringLiteral("<font color=red>无法获取实号快检的资费信息，错误原因：%1</font>")
                                  .arg(reply.getRtnMemo().toHtmlEscaped()));
        return;
    }
    // The service's counts are divided by 10000 to show units of 万: a maximum of 50000 with 12000
    // submitted shows 5万, 1.2万 and 3.8万 left.
    const double maxW = reply.getShkjDayMaxSubmitHmzs().toDouble() / 10000;
    const double doneW = reply.getShkjDaySubmitHmzs().toDouble() / 10000;
    const double left = maxW - doneW;
    if (left <= 0)
        ui->pushButtonSubmit->setEnabled(false);
    ui->labelTip->setText(QStringLiteral("<font color=red>本日最大可提交%1万，已累计提交%2万，还可提交%3万</font>")
                              .arg(QString::number(maxW, 'g', 6), QString::number(doneW, 'g', 6),
                                   QString::number(left, 'g', 6)));
}
