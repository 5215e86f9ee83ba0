#include "FormAccountInfo.h"
#include "ui_FormAccountInfo.h"

#include <base/DebugLine.h>
#include <page/Account.h>
#include <shared/common/AccountState.h>
#include <shared/common/WebAddress.h>
#include <sso-client/SignedLink.h>
#include <sso-client/SsoLink.h>

#include <QDesktopServices>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

namespace checktabs {

namespace {

// Balance against the amount due: as numbers when both read as numbers, else as texts.
bool balanceIsOut(const QString &balance, const QString &toPay)
{
    bool balanceIsNumber = false;
    bool toPayIsNumber = false;
    const double balanceValue = balance.toDouble(&balanceIsNumber);
    const double toPayValue = toPay.toDouble(&toPayIsNumber);
    if (balanceIsNumber && toPayIsNumber)
        return balanceValue < toPayValue;
    return balance < toPay;
}
} // namespace

FormAccountInfo::FormAccountInfo(const Settings &settings, std::unique_ptr<AccountService> service,
                                 QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormAccountInfo)
    , m_settings(settings)
    , m_ssoLink(new sso::SsoLink)
    , m_service(std::move(service))
    , m_movie(new QMovie(QStringLiteral(":/working.gif")))
{
    ui->setupUi(this);
    m_movie->start();
    ui->widgetBackground->setProperty("class", QStringLiteral("silverbg"));
    ui->pushButtonPay->setProperty("class", QStringLiteral("txt-green-bold"));
    ui->pushButtonCharge->setProperty("class", QStringLiteral("small-red-bg"));
    ui->pushButtonRefreshUserState->setProperty("class", QStringLiteral("txt-green"));
    ui->pushButtonLogin->setProperty("class", QStringLiteral("txt-green"));
    ui->pushButtonBind->setProperty("class", QStringLiteral("txt-green-bold"));
    ui->labelToPay->setStyleSheet(QStringLiteral("color:red"));
    setUserState(AccountState::NotSignedOn);
}

FormAccountInfo::~FormAccountInfo()
{
    m_service->abort();
    m_ssoLink->abort();
    m_movie->stop();
    delete m_movie;
    delete m_ssoLink;
    m_service.reset();
    delete ui;
    DebugLine::write(m_settings.destroyedLine);
}

void FormAccountInfo::setHost(QString host, QString port)
{
    m_host = host;
    m_port = port;
    m_service->setHost(host, port);
}

void FormAccountInfo::setClientID(QString clientID)
{
    m_clientID = clientID;
}

void FormAccountInfo::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    int state = AccountState::fromMap(info, m_settings.signOnKey);
    if (m_settings.signOnKey && state == AccountState::NotSignedOn
        && !Account::fromMap(info).userCode().isEmpty())
        state = AccountState::Unreachable;
    setUserState(state);
}

void FormAccountInfo::setUserState(int state)
{
    switch (state) {
    case AccountState::Usable:
        ui->labelTip->clear();
        ui->widgetAccountInfo->show();
        ui->pushButtonLogin->hide();
        ui->labelTip2->clear();
        ui->labelTip3->clear();
        ui->widgetDefault->hide();
        m_userState = state;
        refreshUserBalance();
        break;
    case AccountState::NotSignedOn:
        ui->labelTip->setText(QStringLiteral("您需要"));
        ui->widgetAccountInfo->hide();
        ui->pushButtonLogin->show();
        ui->pushButtonBind->hide();
        ui->labelTip2->setText(QStringLiteral("才可以使用该功能！"));
        ui->labelTip3->clear();
        ui->widgetDefault->show();
        break;
    case AccountState::NotOpened:
        ui->labelTip->setText(QStringLiteral("尚未开通"));
        ui->widgetAccountInfo->hide();
        ui->pushButtonLogin->hide();
        ui->pushButtonBind->show();
        ui->labelTip2->setText(m_settings.serviceName + QStringLiteral("！请点击此处[ "));
        ui->labelTip3->setText(QStringLiteral(" ]"));
        ui->widgetDefault->show();
        break;
    default:
        ui->labelTip->setText(m_settings.serviceName + QStringLiteral("无法连接！"));
        ui->widgetAccountInfo->hide();
        ui->pushButtonLogin->hide();
        ui->pushButtonBind->hide();
        ui->labelTip2->clear();
        ui->labelTip3->clear();
        ui->widgetDefault->show();
        break;
    }
    showStateImage(state);
}

void FormAccountInfo::showStateImage(int state)
{
    m_userState = state;
    const QPixmap frames(QStringLiteral(":/service_state.png"));
    const int width = frames.width() / 4;
    ui->labelStateImage->setPixmap(frames.copy(state * width, 0, width, frames.height()));
}

void FormAccountInfo::refreshUserBalance()
{
    const QString userHash = AccountState::loginKey(m_accountInfo, m_settings.signOnKey);
    ui->labelStateImage->setMovie(m_movie);
    QPointer<FormAccountInfo> self(this);
    const AccountService::Balance balance = m_service->userBalance(userHash);
    if (!self)
        return;
    showStateImage(m_userState);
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

bool FormAccountInfo::checkClickInterval(QObject *sender)
{
    return m_clickGuard.accept(sender ? sender->objectName() : QString(), this);
}

void FormAccountInfo::on_pushButtonLogin_clicked()
{
    emit buttonLoginClick();
}

void FormAccountInfo::on_pushButtonCharge_clicked()
{
    openAccountPage(true, QStringLiteral("zxcz_"), ui->pushButtonCharge);
}

void FormAccountInfo::on_pushButtonPay_clicked()
{
    openAccountPage(m_settings.signOnKey, QStringLiteral("fk_"), ui->pushButtonPay);
}

void FormAccountInfo::openAccountPage(bool signOnKey, const QString &pagePrefix, QObject *sender)
{
    const QString hash = AccountState::loginKey(m_accountInfo, signOnKey);
    if (hash.isEmpty()) {
        AccountState::admit(AccountState::NotSignedOn, this);
        return;
    }
    if (!checkClickInterval(sender))
        return;
    QPointer<FormAccountInfo> self(this);
    const QString address = sso::SignedLink::build(*m_ssoLink, sso::SignedLink::PayPage, hash, pagePrefix + m_clientID);
    if (!self)
        return;
    // The base address comes from server-refreshed settings: only web addresses are opened.
    if (WebAddress::isWeb(address))
        QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

void FormAccountInfo::on_pushButtonRefreshUserState_clicked()
{
    if (AccountState::loginKey(m_accountInfo, m_settings.signOnKey).isEmpty()) {
        AccountState::admit(AccountState::NotSignedOn, this);
        return;
    }
    if (!checkClickInterval(ui->pushButtonRefreshUserState))
        return;
    setCursor(Qt::WaitCursor);
    QPointer<FormAccountInfo> self(this);
    refreshUserBalance();
    if (self)
        setCursor(Qt::ArrowCursor);
}

void FormAccountInfo::onDataUpdated()
{
    refreshUserBalance();
}

void FormAccountInfo::on_pushButtonBind_clicked()
{
    m_service->bindService(this, m_settings.systemCodes.value(m_clientID),
                           Account::fromMap(m_accountInfo).ssoHash());
}

} // namespace checktabs
