/*
 * Shows the service account's balance figures and handles the pay and bind buttons. The strip base
 * calls readFigures with a login key. The service is held through a shared pointer, and the widget
 * through a guard, so a reply that arrives after the strip is gone writes nothing. A good reply
 * fills the labels and emits blanceOut or blanceIn.
 */
#include "FormAccountInfo.h"
#include "ui_FormAccountInfo.h"

#include <page/Account.h>
#include <shared/common/ServerMessage.h>

#include <QPointer>

namespace checktabs {

namespace {

// Balance against the amount due: as numbers when both read as numbers, else as texts.
bool balanceIsOut(const QString &balance, const QString &toPay)
{
    bool balanceIsNumber = false;
    bool toPayIsNumber = false;
    const double balanceValue = balance.toDouble(&balanceIsNumber);
    const double toPayValue = toPay.toDouble(&toPayIsNumber);
    // Example: balance "9.5" against due "10" compares as numbers, 9.5 < 10, so the balance is
    // out; compared as texts, "9.5" < "10" would be false because '9' sorts after '1'.
    if (balanceIsNumber && toPayIsNumber)
        return balanceValue < toPayValue;
    // Reached when either value is not a number, such as an empty text; QString's ordering then
    // decides.
    return balance < toPay;
}
} // namespace

FormAccountInfo::FormAccountInfo(const Settings &settings, std::unique_ptr<AccountService> service,
                                 QWidget *parent)
    : AccountStrip({settings.serviceName, settings.destroyedLine, settings.signOnKey, QString()}, parent)
    , ui(new Ui::FormAccountInfo)
    , m_settings(settings)
    , m_service(std::move(service))
{
    ui->setupUi(this);
    ui->pushButtonPay->setProperty("class", QStringLiteral("txt-green-bold"));
    ui->pushButtonBind->setProperty("class", QStringLiteral("txt-green-bold"));
    ui->labelToPay->setStyleSheet(QStringLiteral("color:red"));
    ServerMessage::plain({ui->labelGiftBalance, ui->labelUserBlance, ui->labelValidNum, ui->labelToPay});
    setParts({ui->widgetBackground, ui->labelStateImage, ui->widgetAccountInfo, ui->widgetDefault, ui->labelTip,
              ui->labelTip2, ui->pushButtonLogin, ui->pushButtonRefreshUserState, ui->pushButtonCharge,
              ui->labelTip3, ui->pushButtonBind});
}

FormAccountInfo::~FormAccountInfo()
{
    // A balance call still in progress is ended before ui is deleted.
    m_service->abort();
    delete ui;
}

void FormAccountInfo::setHost(QString host, QString port)
{
    m_service->setHost(host, port);
}

void FormAccountInfo::abortFigures()
{
    m_service->abort();
}

void FormAccountInfo::readFigures(const QString &loginKey)
{
    QPointer<FormAccountInfo> self(this);
    // This local copy keeps the service alive for the whole call, even if the strip and its
    // m_service are destroyed meanwhile.
    const std::shared_ptr<AccountService> service = m_service;
    const AccountService::Balance balance = service->userBalance(loginKey);
    // The strip may have been deleted during the call; ui is then gone and no label may be
    // touched.
    if (!self)
        return;
    // Only code 1 counts as a good reply; any other code sets every figure to N/A and emits
    // neither signal.
    if (balance.code != 1) {
        ui->labelGiftBalance->setText(QStringLiteral("N/A"));
        ui->labelUserBlance->setText(QStringLiteral("N/A"));
        ui->labelValidNum->setText(QStringLiteral("N/A"));
        ui->labelToPay->setText(QStringLiteral("待付金额：N/A"));
        return;
    }
    ui->labelGiftBalance->setText(QStringLiteral("￥") + balance.gift);
    ui->labelUserBlance->setText(QStringLiteral("￥") + balance.balance);
    ui->labelValidNum->setText(balance.valid);
    ui->labelToPay->setText(QStringLiteral("待付金额:￥") + balance.toPay);
    if (balanceIsOut(balance.balance, balance.toPay))
        emit blanceOut();
    else
        emit blanceIn();
}

void FormAccountInfo::on_pushButtonPay_clicked()
{
    openSignedPage(m_settings.signOnKey, QStringLiteral("fk_"), ui->pushButtonPay);
}

void FormAccountInfo::on_pushButtonBind_clicked()
{
    // The system code is looked up by client id; an id missing from systemCodes gives an empty
    // string.
    m_service->bindService(this, m_settings.systemCodes.value(clientID()), Account::fromMap(accountInfo()).ssoHash());
}

} // namespace checktabs
