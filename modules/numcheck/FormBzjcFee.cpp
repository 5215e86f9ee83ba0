/*
 * Supplies the fee-query tab. The shared query tab is bound to the table, state label, query
 * button and two date edits, with nine columns per batch: from batch id and counts through to
 * price, settled fee and gift use. fetch returns the code, memo and row set of the service's
 * cost-info reply for a date range and login key. abortFetch and the destructor stop a running
 * request, and the destructor does so before it deletes the link and the widgets.
 */
#include "FormBzjcFee.h"
#include "ui_FormBzjcFee.h"

#include <base/DebugLine.h>
#include <numchk-client/NumChkLink.h>
#include <numchk-client/RespGetCostInfo.h>

using checktabs::QueryTab;

FormBzjcFee::FormBzjcFee(QWidget *parent)
    : QueryTab(parent)
    , ui(new Ui::FormBzjcFee)
    , m_numChkLink(new numchk::NumChkLink(QString(), QString()))
{
    ui->setupUi(this);
    // Here the batch id is shown as Text, the two counts as Integer, and price and fees as Real
    // values.
    bind(ui->tableWidget, ui->labelState, ui->pushButtonQuery, ui->dateEditStart, ui->dateEditEnd,
         {{QStringLiteral("batchid"), QStringLiteral("编号"), 50, Text},
          {QStringLiteral("usercode"), QStringLiteral("所属用户"), 115, Text},
          {QStringLiteral("submittime"), QStringLiteral("提交时间"), 140, Text},
          {QStringLiteral("finishtime"), QStringLiteral("完成时间"), 125, Text},
          {QStringLiteral("numcount"), QStringLiteral("提交数"), 45, Integer},
          {QStringLiteral("finishcount"), QStringLiteral("已检测"), 45, Integer},
          {QStringLiteral("price"), QStringLiteral("单价"), 50, Real},
          {QStringLiteral("settlefee"), QStringLiteral("费用"), 50, Real},
          {QStringLiteral("giftfee"), QStringLiteral("赠送消耗"), 55, Real}});
}

FormBzjcFee::~FormBzjcFee()
{
    m_numChkLink->abort();
    delete m_numChkLink;
    delete ui;
    DebugLine::write(QStringLiteral("FormNumCheck.FormBzjcFee Destroyed."));
}

// The link is built with an empty host and port, so it only reaches a server once this has been
// called.
void FormBzjcFee::setHost(QString host, QString port)
{
    m_host = host;
    m_port = port;
    m_numChkLink->setHost(host, port);
}

void FormBzjcFee::setClientID(QString clientID)
{
    m_clientID = clientID;
}

QueryTab::Answer FormBzjcFee::fetch(const QString &dateStart, const QString &dateEnd, const QString &loginKey)
{
    // The date strings and the login key go to the service unchanged, and its row set is returned
    // as received.
    const numchk::RespGetCostInfo reply(m_numChkLink->getCostInfo(dateStart, dateEnd, loginKey));
    return {reply.getRtnCode(), reply.getRtnMemo(), reply.getRs()};
}

void FormBzjcFee::abortFetch()
{
    m_numChkLink->abort();
}
