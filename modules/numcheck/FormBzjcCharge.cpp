/*
 * Supplies the charge-query tab. The shared query tab is bound to this form's table, state label,
 * query button and two date edits, with five columns. fetch turns the service's charge-info reply
 * for a date range and login key into a code, memo and row set. abortFetch and the destructor both
 * stop a request that is still running.
 */
#include "FormBzjcCharge.h"
#include "ui_FormBzjcCharge.h"

#include <base/DebugLine.h>
#include <numchk-client/NumChkLink.h>
#include <numchk-client/RespGetChargeInfo.h>

using checktabs::QueryTab;

FormBzjcCharge::FormBzjcCharge(QWidget *parent)
    : QueryTab(parent)
    , ui(new Ui::FormBzjcCharge)
    , m_numChkLink(new numchk::NumChkLink(QString(), QString()))
{
    ui->setupUi(this);
    // Each column gives the reply field it shows, its header, its width and its value type. Charge
    // id is an Integer and the two amounts are Real.
    bind(ui->tableWidget, ui->labelState, ui->pushButtonQuery, ui->dateEditStart, ui->dateEditEnd,
         {{QStringLiteral("chargeid"), QStringLiteral("编号"), 50, Integer},
          {QStringLiteral("usercode"), QStringLiteral("所属用户"), 115, Text},
          {QStringLiteral("chargetime"), QStringLiteral("充值时间"), 140, Text},
          {QStringLiteral("chargemoney"), QStringLiteral("充值金额"), 195, Real},
          {QStringLiteral("giftmoney"), QStringLiteral("赠送金额"), 175, Real}});
}

FormBzjcCharge::~FormBzjcCharge()
{
    // The request is aborted before the link is deleted, and both happen before the widgets go.
    m_numChkLink->abort();
    delete m_numChkLink;
    delete ui;
    DebugLine::write(QStringLiteral("FormNumCheck.FormBzjcCharge Destroyed."));
}

// The link is built with an empty host and port, so it only gets a real server here.
void FormBzjcCharge::setHost(QString host, QString port)
{
    m_host = host;
    m_port = port;
    m_numChkLink->setHost(host, port);
}

void FormBzjcCharge::setClientID(QString clientID)
{
    m_clientID = clientID;
}

QueryTab::Answer FormBzjcCharge::fetch(const QString &dateStart, const QString &dateEnd, const QString &loginKey)
{
    const numchk::RespGetChargeInfo reply(m_numChkLink->getChargeInfo(dateStart, dateEnd, loginKey));
    return {reply.getRtnCode(), reply.getRtnMemo(), reply.getRs()};
}

void FormBzjcCharge::abortFetch()
{
    m_numChkLink->abort();
}
