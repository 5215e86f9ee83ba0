/*
 * Builds the account strip for either the quick check or the recommendation page and fills its two
 * figure labels from the service the variant selects. The variant picks the strip's settings and
 * which of the two service clients is created, and every later step uses only that client. The
 * base strip calls readFigures with a login key and abortFigures to cancel. readFigures gets its
 * reply straight from the client call and then uses a QPointer to see whether the strip was
 * destroyed while it waited. The destructor aborts whatever call is still waiting.
 */
#include "FormAccountInfo.h"
#include "ui_FormAccountInfo.h"

#include <database/KOVDataBase.h>
#include <vorn-client/RespGetUserJSJCServiceInfo.h>
#include <vorn-client/RespGetUserSHKJServiceInfo.h>
#include <vorn-client/VornLink.h>
#include <vorn-client/VornLink2.h>

#include <QPointer>

namespace quickcheck {

namespace {

// Both variants share the destroyed line and the true flag. Only the title and the last text
// differ; the quick check leaves that text empty.
AccountStrip::Settings settings(FormAccountInfo::Variant variant)
{
    const QString destroyed = QStringLiteral("FormRiddle.FormAccountInfo Destroyed.");
    if (variant == FormAccountInfo::Variant::QuickCheck)
        return {QStringLiteral("实号快检服务"), destroyed, true, QString()};
    return {QStringLiteral("号码推荐服务"), destroyed, true, QStringLiteral("您可以使用号码推荐服务")};
}

} // namespace

FormAccountInfo::FormAccountInfo(Variant variant, QWidget *parent)
    : AccountStrip(settings(variant), parent)
    , ui(new Ui::FormAccountInfo)
    , m_variant(variant)
{
    // setupUi must run before setParts, because setParts is handed the generated widgets.
    ui->setupUi(this);
    const QString host = KOVDataBase::getVornHost();
    // Only one client exists per strip, so each later use checks for null or picks the client that
    // matches m_variant.
    if (m_variant == Variant::QuickCheck)
        m_vornLink2.reset(new vorn::VornLink2(host, QStringLiteral("80")));
    else
        m_vornLink.reset(new vorn::VornLink(host, QStringLiteral("80")));
    // Both strips open the quick check's charge page.
    setClientID(QStringLiteral("shkj"));
    setParts({ui->widgetBackgournd, ui->labelStateImage, ui->widgetAccountInfo, ui->widgetDefault, ui->labelTip,
              ui->labelTip2, ui->pushButtonLogin, ui->pushButtonRefreshUserState, ui->pushButtonCharge});
    // The quick check keeps the designer layout and only hides two labels; the rest of the
    // constructor rearranges the row for the recommendation.
    if (m_variant == Variant::QuickCheck) {
        ui->label_8->hide();
        ui->label_10->hide();
        return;
    }
    ui->pushButtonCharge->setProperty("class", QStringLiteral("txt-green"));
    ui->label_7->setText(QStringLiteral("当日已检测/还可检测："));
    ui->label_9->setText(QStringLiteral("  本月已下载/还可下载："));
    // The day's checks come first, then the month's downloads.
    QHBoxLayout *row = ui->horizontalLayout_2;
    // Each figure is removed first, so indexOf on its caption is taken without it; +1 then puts it
    // directly after that caption. For example, with label_7 at index 2, labelChecked lands at
    // index 3.
    row->removeWidget(ui->labelChecked);
    row->insertWidget(row->indexOf(ui->label_7) + 1, ui->labelChecked);
    row->removeWidget(ui->labelDownloaded);
    row->insertWidget(row->indexOf(ui->label_9) + 1, ui->labelDownloaded);
}

FormAccountInfo::~FormAccountInfo()
{
    // A call still waiting is aborted here. When it returns, the QPointer check in readFigures
    // keeps it away from the ui deleted below.
    if (m_vornLink2)
        m_vornLink2->abort();
    if (m_vornLink)
        m_vornLink->abort();
    delete ui;
}

void FormAccountInfo::showNotAvailable()
{
    ui->labelChecked->setText(QStringLiteral("N/A"));
    ui->labelDownloaded->setText(QStringLiteral("N/A"));
}

void FormAccountInfo::abortFigures()
{
    if (m_vornLink2)
        m_vornLink2->abort();
    if (m_vornLink)
        m_vornLink->abort();
}

void FormAccountInfo::readFigures(const QString &loginKey)
{
    // self becomes null if the strip is destroyed while the client call waits, and both branches
    // test it before they touch ui.
    QPointer<FormAccountInfo> self(this);
    if (m_variant == Variant::QuickCheck) {
        // The local shared pointer keeps the client alive for the whole call, even if the strip
        // and its member go first.
        const QSharedPointer<vorn::VornLink2> client = m_vornLink2;
        // A refresh still waiting (a nested one) gives way to this one.
        client->abort();
        const vorn::RespGetUserSHKJServiceInfo reply(client->getUserSHKJServiceInfo(loginKey));
        if (!self)
            return;
        // Only return code 1 counts as an answer. Any other code puts N/A in both labels.
        if (reply.getRtnCode() != 1) {
            showNotAvailable();
            return;
        }
        // For the quick check, labelChecked shows the month's period rather than a count.
        // labelDownloaded shows the month's downloads against their maximum.
        ui->labelChecked->setText(period(reply.getMonthStartTime(), reply.getMonthEndTime()));
        ui->labelDownloaded->setText(usedAndLeft(reply.getMonthDownShzs(), reply.getMonthMaxDownShzs()));
        return;
    }
    const QSharedPointer<vorn::VornLink> client = m_vornLink;
    const vorn::RespGetUserJSJCServiceInfo reply(client->getUserJSJCServiceInfo(loginKey));
    if (!self)
        return;
    if (reply.getRtnCode() != 1) {
        showNotAvailable();
        return;
    }
    // The recommendation shows the day's submissions against the day's maximum, then the month's
    // downloads against theirs.
    ui->labelChecked->setText(usedAndLeft(reply.getDaySubmitHmzs(), reply.getDayMaxSubmitHmzs()));
    ui->labelDownloaded->setText(usedAndLeft(reply.getMonthDownHmzs(), reply.getMonthMaxDownHmzs()));
}

} // namespace quickcheck
