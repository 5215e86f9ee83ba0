#include "FormAccountInfo_p.h"
#include "ui_FormAccountInfo.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <shared/common/AccountState.h>
#include <shared/common/ServerMessage.h>
#include <shared/common/WebAddress.h>
#include <sso-client/SignedLink.h>
#include <sso-client/SsoLink.h>
#include <vorn-client/RespGetUserZXSHServiceInfo.h>
#include <vorn-client/VornLink2.h>

#include <QDateTime>
#include <QDesktopServices>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

using namespace ZxshConstants;

namespace {

const char StatePictures[] = ":/service_state.png";
const char BusyAnimation[] = ":/working.gif";
const char NotAvailable[] = "N/A";

// A quota figure; anything but a decimal integer counts as 0.
int quota(const QString &text)
{
    return text.toInt();
}

QString periodEnd(const QString &time)
{
    const QDateTime parsed = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return parsed.isValid() ? parsed.toString(QStringLiteral("yy年MM月dd日")) : QString();
}

void setStyleClass(QWidget *widget, const char *styleClass)
{
    widget->setProperty("class", QLatin1String(styleClass));
}

} // namespace

FormAccountInfo::FormAccountInfo(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormAccountInfo)
{
    ui->setupUi(this);
    initVariables();
    initUI();
}

FormAccountInfo::~FormAccountInfo()
{
    m_vorn->abort();
    m_sso->abort();
    m_movie->stop();
    delete m_movie;
    delete m_vorn;
    delete m_sso;
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormAccountInfo Destroyed."));
}

void FormAccountInfo::initVariables()
{
    m_vorn = new vorn::VornLink2(KOVDataBase::getVornHost(), QLatin1String(VornPort));
    m_sso = new sso::SsoLink;
    m_movie = new QMovie(QString::fromLatin1(BusyAnimation));
    m_movie->start();
}

void FormAccountInfo::initUI()
{
    setStyleClass(ui->widgetBackgournd, "silverbg");
    setStyleClass(ui->pushButtonCharge, "small-red-bg");
    setStyleClass(ui->pushButtonLogin, "txt-green");
    setStyleClass(ui->pushButtonRefreshUserState, "txt-green");
    setStyleClass(ui->pushButtonDetail, "txt-green");
    setUserState(SignedOff);
}

void FormAccountInfo::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    if (!info.value(QLatin1String(UserHashKey)).isEmpty())
        setUserState(SignedOn);
    else if (!info.value(QLatin1String(UserCodeKey)).isEmpty())
        setUserState(Unreachable);
    else
        setUserState(SignedOff);
}

void FormAccountInfo::onDataUpdated()
{
    refreshServiceInfo();
}

void FormAccountInfo::setUserState(int state)
{
    switch (state) {
    case SignedOn: {
        ui->labelTip->clear();
        ui->labelTip2->clear();
        ui->pushButtonLogin->hide();
        ui->widgetAccountInfo->show();
        ui->widgetDefault->hide();
        QPointer<FormAccountInfo> self(this);
        refreshServiceInfo();
        if (!self)
            return;
        break;
    }
    case SignedOff:
        ui->labelTip->setText(QStringLiteral("您需要"));
        ui->labelTip2->setText(QStringLiteral("才可以使用该功能！"));
        ui->pushButtonLogin->show();
        ui->widgetAccountInfo->hide();
        ui->widgetDefault->show();
        break;
    case NotOpened:
    case Unreachable:
        ui->labelTip->setText(state == NotOpened ? QStringLiteral("实号快检服务尚未开通！")
                                                 : QStringLiteral("实号快检服务无法连接！"));
        ui->pushButtonLogin->hide();
        ui->widgetAccountInfo->hide();
        ui->widgetDefault->show();
        break;
    default:
        return;
    }
    setStateImage(state);
}

void FormAccountInfo::setStateImage(int state)
{
    m_state = state;
    const QPixmap pictures{QString::fromLatin1(StatePictures)};
    const int width = pictures.width() / 4;
    ui->labelStateImage->setPixmap(pictures.copy(state * width, 0, width, pictures.height()));
}

void FormAccountInfo::refreshServiceInfo()
{
    const QString userHash = m_accountInfo.value(QLatin1String(UserHashKey));
    ui->labelStateImage->setMovie(m_movie);
    m_vorn->abort();
    QPointer<FormAccountInfo> self(this);
    const vorn::RespGetUserZXSHServiceInfo reply(m_vorn->getUserZXSHServiceInfo(userHash));
    if (!self)
        return;
    setStateImage(m_state);
    if (reply.getRtnCode() == 1) {
        const int downloaded = quota(reply.getMonthDownShzs());
        const int limit = quota(reply.getMonthMaxDownShzs());
        ui->labelDownloaded->setText(QStringLiteral("%1/%2").arg(downloaded).arg(limit - downloaded));
        ui->labelChecked->setText(QStringLiteral("%1-%2").arg(periodEnd(reply.getMonthStartTime()),
                                                            periodEnd(reply.getMonthEndTime())));
    } else {
        ui->labelDownloaded->setText(QLatin1String(NotAvailable));
        ui->labelChecked->setText(QLatin1String(NotAvailable));
    }
}

bool FormAccountInfo::checkClickInterval(const QString &button)
{
    if (m_accountInfo.value(QLatin1String(UserHashKey)).isEmpty())
        return AccountState::admit(AccountState::NotSignedOn, this);
    return m_clickGuard.accept(button, this);
}

void FormAccountInfo::on_pushButtonLogin_clicked()
{
    emit buttonLoginClick();
}

void FormAccountInfo::on_pushButtonRefreshUserState_clicked()
{
    if (!checkClickInterval(ui->pushButtonRefreshUserState->objectName()))
        return;
    setCursor(Qt::WaitCursor);
    QPointer<FormAccountInfo> self(this);
    refreshServiceInfo();
    if (self)
        setCursor(Qt::ArrowCursor);
}

void FormAccountInfo::on_pushButtonDetail_clicked()
{
    if (checkClickInterval(ui->pushButtonDetail->objectName()))
        openSignedPage(QStringLiteral("xq_zxsh"));
}

void FormAccountInfo::on_pushButtonCharge_clicked()
{
    if (checkClickInterval(ui->pushButtonCharge->objectName()))
        openSignedPage(QStringLiteral("zxcz_zxsh"));
}

void FormAccountInfo::openSignedPage(const QString &pageKey)
{
    QPointer<FormAccountInfo> self(this);
    const QString link = sso::SignedLink::build(*m_sso, sso::SignedLink::PayPage,
                                                m_accountInfo.value(QLatin1String(UserHashKey)), pageKey);
    if (!self)
        return;
    // Only web pages are handed to the browser.
    if (WebAddress::isWeb(link))
        QDesktopServices::openUrl(QUrl(link));
}
