/*
 * Shows this month's real-number quota of the signed-on account in the strip and opens the
 * service's details page. Each reading aborts the call still waiting, asks the service with the
 * login key and writes used/left and the validity period, or "N/A" in both labels when the reply's
 * code is not 1. The client is held through a shared pointer, so a blocking call keeps it alive
 * while the strip is destroyed.
 */
#include "FormAccountInfo_p.h"
#include "ui_FormAccountInfo.h"

#include "constants.h"

#include <database/KOVDataBase.h>
#include <vorn-client/RespGetUserZXSHServiceInfo.h>
#include <vorn-client/VornLink2.h>

#include <QPointer>

FormAccountInfo::FormAccountInfo(QWidget *parent)
    : AccountStrip({QStringLiteral("实号快检服务"), QStringLiteral("FormRiddle.FormAccountInfo Destroyed."), true, QString()},
                   parent)
    , ui(new Ui::FormAccountInfo)
    , m_vorn(new vorn::VornLink2(KOVDataBase::getVornHost(), QLatin1String(ZxshConstants::VornPort)))
{
    ui->setupUi(this);
    ui->pushButtonDetail->setProperty("class", QStringLiteral("txt-green"));
    setClientID(QStringLiteral("zxsh"));
    setParts({ui->widgetBackgournd, ui->labelStateImage, ui->widgetAccountInfo, ui->widgetDefault, ui->labelTip,
              ui->labelTip2, ui->pushButtonLogin, ui->pushButtonRefreshUserState, ui->pushButtonCharge});
}

FormAccountInfo::~FormAccountInfo()
{
    // Ends a call still waiting; the client itself goes when the last shared pointer to it does.
    m_vorn->abort();
    delete ui;
}

void FormAccountInfo::abortFigures()
{
    m_vorn->abort();
}

void FormAccountInfo::readFigures(const QString &loginKey)
{
    // This local copy keeps the client alive until the call returns, also when the strip is
    // deleted meanwhile.
    const QSharedPointer<vorn::VornLink2> client = m_vorn;
    client->abort();
    QPointer<FormAccountInfo> self(this);
    const vorn::RespGetUserZXSHServiceInfo reply(client->getUserZXSHServiceInfo(loginKey));
    // The strip may be gone when the call returns; then the labels are not touched.
    if (!self)
        return;
    if (reply.getRtnCode() == 1) {
        ui->labelDownloaded->setText(usedAndLeft(reply.getMonthDownShzs(), reply.getMonthMaxDownShzs()));
        ui->labelChecked->setText(period(reply.getMonthStartTime(), reply.getMonthEndTime()));
    } else {
        ui->labelDownloaded->setText(QStringLiteral("N/A"));
        ui->labelChecked->setText(QStringLiteral("N/A"));
    }
}

void FormAccountInfo::on_pushButtonDetail_clicked()
{
    openSignedPage(true, QStringLiteral("xq_"), ui->pushButtonDetail);
}
