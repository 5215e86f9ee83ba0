#include "FormAccountInfo.h"
#include "ui_FormAccountInfo.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <shared/common/WebAddress.h>
#include <sso-client/SignedLink.h>
#include <sso-client/SsoLink.h>
#include <vorn-client/RespGetUserJSJCServiceInfo.h>
#include <vorn-client/RespGetUserSHKJServiceInfo.h>
#include <vorn-client/VornLink.h>
#include <vorn-client/VornLink2.h>

#include <QDesktopServices>
#include <QMessageBox>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

namespace quickcheck {

namespace {

const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss";
constexpr int kClickInterval = 30;

// The remainder is shown signed: a limit below the count reads negative.
QString usedAndLeft(const QString &used, const QString &limit)
{
    return QStringLiteral("%1/%2").arg(used.toInt()).arg(limit.toInt() - used.toInt());
}

} // namespace

FormAccountInfo::FormAccountInfo(Variant variant, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormAccountInfo)
    , m_variant(variant)
{
    ui->setupUi(this);
    initVariables();
    initUI();
}

FormAccountInfo::~FormAccountInfo()
{
    if (m_vornLink2)
        m_vornLink2->abort();
    if (m_vornLink)
        m_vornLink->abort();
    m_ssoLink->abort();
    m_working->stop();
    delete m_working;
    delete ui;
    DebugLine::write(QStringLiteral("FormRiddle.FormAccountInfo Destroyed."));
}

void FormAccountInfo::initVariables()
{
    const QString host = KOVDataBase::getVornHost();
    if (m_variant == Variant::QuickCheck)
        m_vornLink2.reset(new vorn::VornLink2(host, QStringLiteral("80")));
    else
        m_vornLink.reset(new vorn::VornLink(host, QStringLiteral("80")));
    m_ssoLink.reset(new sso::SsoLink);
    m_working = new QMovie(QStringLiteral(":/working.gif"));
    m_working->start();
}

void FormAccountInfo::initUI()
{
    ui->widgetBackgournd->setProperty("class", QStringLiteral("silverbg"));
    ui->pushButtonLogin->setProperty("class", QStringLiteral("txt-green"));
    ui->pushButtonRefreshUserState->setProperty("class", QStringLiteral("txt-green"));
    if (m_variant == Variant::QuickCheck) {
        ui->pushButtonCharge->setProperty("class", QStringLiteral("small-red-bg"));
        ui->label_8->hide();
        ui->label_10->hide();
    } else {
        ui->pushButtonCharge->setProperty("class", QStringLiteral("txt-green"));
        ui->label_7->setText(QStringLiteral("当日已检测/还可检测："));
        ui->label_9->setText(QStringLiteral("  本月已下载/还可下载："));
        // The day's checks come first, then the month's downloads.
        QHBoxLayout *row = ui->horizontalLayout_2;
        row->removeWidget(ui->labelChecked);
        row->insertWidget(row->indexOf(ui->label_7) + 1, ui->labelChecked);
        row->removeWidget(ui->labelDownloaded);
        row->insertWidget(row->indexOf(ui->label_9) + 1, ui->labelDownloaded);
    }
    setUserState(1);
}

void FormAccountInfo::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
    if (!m_accountInfo.value(QStringLiteral("ssohash")).isEmpty())
        setUserState(0);
    else if (!m_accountInfo.value(QStringLiteral("usercode")).isEmpty())
        setUserState(3);
    else
        setUserState(1);
}

void FormAccountInfo::onDataUpdated()
{
    refresh();
}

void FormAccountInfo::setUserState(int state)
{
    const bool quickCheck = m_variant == Variant::QuickCheck;
    switch (state) {
    case 0:
        ui->labelTip->setText(quickCheck ? QString() : QStringLiteral("您可以使用号码推荐服务"));
        ui->labelTip2->clear();
        ui->pushButtonLogin->hide();
        ui->widgetAccountInfo->setVisible(quickCheck);
        ui->widgetDefault->setVisible(!quickCheck);
        {
            QPointer<FormAccountInfo> guard(this);
            refresh();
            if (!guard)
                return;
        }
        break;
    case 1:
        ui->labelTip->setText(QStringLiteral("您需要"));
        ui->labelTip2->setText(QStringLiteral("才可以使用该功能！"));
        ui->pushButtonLogin->show();
        ui->widgetAccountInfo->hide();
        ui->widgetDefault->show();
        break;
    case 2:
    case 3: {
        const bool notOpened = state == 2;
        ui->labelTip->setText(quickCheck ? (notOpened ? QStringLiteral("实号快检服务尚未开通！")
                                                      : QStringLiteral("实号快检服务无法连接！"))
                                         : (notOpened ? QStringLiteral("号码推荐服务尚未开通！")
                                                      : QStringLiteral("号码推荐服务无法连接！")));
        ui->pushButtonLogin->hide();
        ui->widgetAccountInfo->hide();
        ui->widgetDefault->show();
        break;
    }
    default:
        return;
    }
    setServiceState(state);
}

void FormAccountInfo::setServiceState(int state)
{
    m_serviceState = state;
    const QPixmap states(QStringLiteral(":/service_state.png"));
    const int width = states.width() / 4;
    ui->labelStateImage->setPixmap(states.copy(state * width, 0, width, states.height()));
}

void FormAccountInfo::refresh()
{
    QPointer<FormAccountInfo> guard(this);
    const QString hash = m_accountInfo.value(QStringLiteral("ssohash"));
    ui->labelStateImage->setMovie(m_working);
    QString text;
    if (m_variant == Variant::QuickCheck) {
        const QSharedPointer<vorn::VornLink2> client = m_vornLink2;
        // A refresh still waiting (a nested one) gives way to this one.
        client->abort();
        text = client->getUserSHKJServiceInfo(hash);
    } else {
        const QSharedPointer<vorn::VornLink> client = m_vornLink;
        text = client->getUserJSJCServiceInfo(hash);
    }
    if (!guard)
        return;
    setServiceState(m_serviceState);

    if (m_variant == Variant::QuickCheck) {
        const vorn::RespGetUserSHKJServiceInfo reply(text);
        if (reply.getRtnCode() != 1) {
            ui->labelChecked->setText(QStringLiteral("N/A"));
            ui->labelDownloaded->setText(QStringLiteral("N/A"));
            return;
        }
        const QDateTime start = QDateTime::fromString(reply.getMonthStartTime(), QLatin1String(kTimeFormat));
        const QDateTime end = QDateTime::fromString(reply.getMonthEndTime(), QLatin1String(kTimeFormat));
        ui->labelChecked->setText(QStringLiteral("%1-%2").arg(start.toString(QStringLiteral("yy年MM月dd日")),
                                                               end.toString(QStringLiteral("yy年MM月dd日"))));
        ui->labelDownloaded->setText(usedAndLeft(reply.getMonthDownShzs(), reply.getMonthMaxDownShzs()));
        return;
    }
    const vorn::RespGetUserJSJCServiceInfo reply(text);
    if (reply.getRtnCode() != 1) {
        ui->labelChecked->setText(QStringLiteral("N/A"));
        ui->labelDownloaded->setText(QStringLiteral("N/A"));
        return;
    }
    ui->labelChecked->setText(usedAndLeft(reply.getDaySubmitHmzs(), reply.getDayMaxSubmitHmzs()));
    ui->labelDownloaded->setText(usedAndLeft(reply.getMonthDownHmzs(), reply.getMonthMaxDownHmzs()));
}

bool FormAccountInfo::acceptClick(const QString &button)
{
    if (m_accountInfo.value(QStringLiteral("ssohash")).isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("您现在还没有登录系统，请登录后再操作！"));
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime last = m_clickTimes.value(button);
    if (last.isValid() && last.secsTo(now) < kClickInterval) {
        QMessageBox::critical(this, QStringLiteral("提示"), QStringLiteral("您不可以频繁点击！"));
        return false;
    }
    m_clickTimes.insert(button, now);
    return true;
}

void FormAccountInfo::on_pushButtonLogin_clicked()
{
    emit buttonLoginClick();
}

void FormAccountInfo::on_pushButtonRefreshUserState_clicked()
{
    if (!acceptClick(ui->pushButtonRefreshUserState->objectName()))
        return;
    QPointer<FormAccountInfo> guard(this);
    setCursor(Qt::WaitCursor);
    refresh();
    if (guard)
        setCursor(Qt::ArrowCursor);
}

void FormAccountInfo::on_pushButtonCharge_clicked()
{
    if (!acceptClick(ui->pushButtonCharge->objectName()))
        return;
    QPointer<FormAccountInfo> guard(this);
    const QSharedPointer<sso::SsoLink> client = m_ssoLink;
    const QString link = sso::SignedLink::build(*client, sso::SignedLink::PayPage,
                                                m_accountInfo.value(QStringLiteral("ssohash")),
                                                QStringLiteral("zxcz_shkj"));
    // The base address comes from configuration the server refreshes.
    if (guard && WebAddress::isWeb(link))
        QDesktopServices::openUrl(QUrl(link));
}

} // namespace quickcheck
