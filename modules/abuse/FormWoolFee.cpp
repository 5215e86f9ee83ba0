/*
 * Fills the shared date-range query tab with fees: the tab collects the range and sign-on key and
 * calls fetch(), which asks the service for cost records and returns code, memo and rows for the
 * table. abortFetch() cancels a waiting request through the link, which the destructor also aborts
 * before deleting it.
 */
#include "FormWoolFee.h"
#include "ui_FormWoolFee.h"

#include <abuse-client/RespGetCostInfo.h>
#include <abuse-client/WoolLink.h>
#include <base/DebugLine.h>

using checktabs::QueryTab;

FormWoolFee::FormWoolFee(QWidget *parent)
    : QueryTab(parent)
    , ui(new Ui::FormWoolFee)
    , m_woolLink(new wool::WoolLink)
{
    ui->setupUi(this);
    // Eight columns, each with reply key, header, width and value type; the fee count and unit
    // price stay text, while the two fees are real numbers.
    bind(ui->tableWidget, ui->labelState, ui->pushButtonQuery, ui->dateEditStart, ui->dateEditEnd,
         {{QStringLiteral("taskid"), QStringLiteral("编号"), 50, Integer},
          {QStringLiteral("origfilename"), QStringLiteral("原始文件"), 143, Text},
          {QStringLiteral("createtime"), QStringLiteral("提交时间"), 125, Text},
          {QStringLiteral("finishtime"), QStringLiteral("完成时间"), 125, Text},
          {QStringLiteral("feecount"), QStringLiteral("计费条数"), 60, Text},
          {QStringLiteral("price"), QStringLiteral("单价"), 50, Text},
          {QStringLiteral("settlefee"), QStringLiteral("费用"), 60, Real},
          {QStringLiteral("giftfee"), QStringLiteral("赠送消耗"), 60, Real}},
         true);
}

FormWoolFee::~FormWoolFee()
{
    m_woolLink->abort();
    delete m_woolLink;
    delete ui;
    DebugLine::write(QStringLiteral("FormWool.FormWoolFee Destroyed."));
}

QueryTab::Answer FormWoolFee::fetch(const QString &dateStart, const QString &dateEnd, const QString &loginKey)
{
    const wool::RespGetCostInfo reply(m_woolLink->GetCostInfo(dateStart, dateEnd, loginKey));
    return {reply.getRtnCode(), reply.getRtnMemo(), reply.getRs()};
}

void FormWoolFee::abortFetch()
{
    m_woolLink->abort();
}
