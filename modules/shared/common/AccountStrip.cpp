/*
 * Drives a module's account strip from the account map it is given. setAccountInfo works out the
 * state, and setUserState fills the state line and calls refresh. refresh shows the busy animation
 * while the subclass's blocking readFigures runs, then puts the state picture back. The
 * signed-page buttons go through acceptClick, which applies the key check and the ClickGuard
 * interval. Every blocking call is followed by a QPointer check, because the strip may be deleted
 * while a call waits in its local event loop.
 */
#include "AccountStrip.h"

#include "AccountState.h"

#include <base/DebugLine.h>
#include <core/widgets/BrowserLink.h>
#include <page/Account.h>
#include <sso-client/SignedLink.h>
#include <sso-client/SsoLink.h>

#include <QDateTime>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace {

void setStyleClass(QWidget *widget, const char *styleClass)
{
    widget->setProperty("class", QLatin1String(styleClass));
}

QString day(const QString &time)
{
    // A time not in exactly this format gives an invalid QDateTime and so an empty day.
    return QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss")).toString(QStringLiteral("yy年MM月dd日"));
}

} // namespace

AccountStrip::AccountStrip(const Settings &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_ssoLink(new sso::SsoLink)
    , m_busy(new QMovie(QStringLiteral(":/working.gif")))
{
    // The movie runs for the strip's whole life, so it is already animating whenever refresh shows
    // it.
    m_busy->start();
}

AccountStrip::~AccountStrip()
{
    // This ends a call still waiting on the link; the call keeps its own shared copy of the link,
    // so that copy outlives the strip.
    m_ssoLink->abort();
    m_busy->stop();
    m_busy.reset();
    DebugLine::write(m_settings.destroyedLine);
}

void AccountStrip::setParts(const Parts &parts)
{
    m_parts = parts;
    setStyleClass(parts.background, "silverbg");
    setStyleClass(parts.login, "txt-green");
    setStyleClass(parts.refresh, "txt-green");
    setStyleClass(parts.charge, "small-red-bg");
    // Until an account map arrives, the form shows the not-signed-on line, which matches m_state's
    // starting value of 1.
    setUserState(AccountState::NotSignedOn);
}

void AccountStrip::setClientID(QString clientID)
{
    m_clientID = clientID;
}

void AccountStrip::setAccountInfo(QMap<QString, QString> info)
{
    // Calls still waiting were made for the account that goes now: they end, and what they
    // would have shown or opened is dropped.
    if (AccountState::loginKey(info, true) != AccountState::loginKey(m_accountInfo, true)
        || AccountState::loginKey(info, false) != AccountState::loginKey(m_accountInfo, false)) {
        m_ssoLink->abort();
        abortFigures();
    }
    m_accountInfo = info;
    int state = AccountState::fromMap(info, m_settings.signOnKey);
    // In sign-on-key mode, a user code without a sign-on means the service is out of reach, so the
    // state is shown as Unreachable rather than NotSignedOn.
    if (m_settings.signOnKey && state == AccountState::NotSignedOn && !Account::fromMap(info).userCode().isEmpty())
        state = AccountState::Unreachable;
    setUserState(state);
}

void AccountStrip::onDataUpdated()
{
    refresh();
}

void AccountStrip::setUserState(int state)
{
    // tip3 and bind are read only when a bind button was given; the Usable case checks tip3 on its
    // own.
    const bool bindable = m_parts.bind != nullptr;
    switch (state) {
    case AccountState::Usable: {
        const bool figures = m_settings.usableLine.isEmpty();
        m_parts.tip->setText(m_settings.usableLine);
        m_parts.tip2->clear();
        if (m_parts.tip3)
            m_parts.tip3->clear();
        m_parts.login->hide();
        m_parts.figures->setVisible(figures);
        m_parts.line->setVisible(!figures);
        // m_state is set before refresh, because refresh puts back the picture of m_state once the
        // blocking read returns.
        m_state = state;
        QPointer<AccountStrip> self(this);
        refresh();
        // The strip was deleted during the read, so no member may be touched.
        if (!self)
            return;
        break;
    }
    case AccountState::NotSignedOn:
        m_parts.tip->setText(QStringLiteral("您需要"));
        m_parts.tip2->setText(QStringLiteral("才可以使用该功能！"));
        if (bindable) {
            m_parts.tip3->clear();
            m_parts.bind->hide();
        }
        m_parts.login->show();
        m_parts.figures->hide();
        m_parts.line->show();
        break;
    case AccountState::NotOpened:
    case AccountState::Unreachable: {
        const bool notOpened = state == AccountState::NotOpened;
        if (bindable) {
            // The line invites to open the service with the bind button.
            m_parts.tip->setText(notOpened ? QStringLiteral("尚未开通") : m_settings.serviceName + QStringLiteral("无法连接！"));
            m_parts.tip2->setText(notOpened ? m_settings.serviceName + QStringLiteral("！请点击此处[ ") : QString());
            m_parts.tip3->setText(notOpened ? QStringLiteral(" ]") : QString());
            m_parts.bind->setVisible(notOpened);
        } else {
            m_parts.tip->setText(m_settings.serviceName
                                 + (notOpened ? QStringLiteral("尚未开通！") : QStringLiteral("无法连接！")));
        }
        m_parts.login->hide();
        m_parts.figures->hide();
        m_parts.line->show();
        break;
    }
    default:
        // An unknown state leaves the line, the picture and m_state as they were.
        return;
    }
    showStateImage(state);
}

void AccountStrip::showStateImage(int state)
{
    m_state = state;
    const QPixmap frames(QStringLiteral(":/service_state.png"));
    // The picture holds four frames of equal width, one per state 0 to 3. For example, a picture
    // 128 pixels wide has 32-pixel frames, and state 2 copies x 64 to 95.
    const int width = frames.width() / 4;
    m_parts.stateImage->setPixmap(frames.copy(state * width, 0, width, frames.height()));
}

void AccountStrip::refresh()
{
    QPointer<AccountStrip> self(this);
    // The animation replaces the state picture only for as long as readFigures blocks.
    m_parts.stateImage->setMovie(m_busy.get());
    readFigures(AccountState::loginKey(m_accountInfo, m_settings.signOnKey));
    if (self)
        showStateImage(m_state);
}

bool AccountStrip::acceptClick(bool signOnKey, QPushButton *button)
{
    // Without the required key the click is refused as not signed on, and the guard does not
    // record it.
    if (AccountState::loginKey(m_accountInfo, signOnKey).isEmpty())
        return AccountState::admit(AccountState::NotSignedOn, this);
    // The interval is kept per button objectName, so buttons with different names limit each other
    // not at all.
    return m_clickGuard.accept(button->objectName(), this);
}

void AccountStrip::on_pushButtonLogin_clicked()
{
    emit buttonLoginClick();
}

void AccountStrip::on_pushButtonRefreshUserState_clicked()
{
    if (!acceptClick(m_settings.signOnKey, m_parts.refresh))
        return;
    setCursor(Qt::WaitCursor);
    QPointer<AccountStrip> self(this);
    refresh();
    if (self)
        setCursor(Qt::ArrowCursor);
}

void AccountStrip::on_pushButtonCharge_clicked()
{
    // The charge page always carries the sign-on's login key, whatever m_settings.signOnKey says.
    openSignedPage(true, QStringLiteral("zxcz_"), m_parts.charge);
}

void AccountStrip::openSignedPage(bool signOnKey, const QString &pagePrefix, QPushButton *button)
{
    if (!acceptClick(signOnKey, button))
        return;
    QPointer<AccountStrip> self(this);
    // This local copy keeps the link alive while build blocks, even if the strip is deleted
    // meanwhile.
    const QSharedPointer<sso::SsoLink> link = m_ssoLink;
    const QString address = sso::SignedLink::build(*link, sso::SignedLink::PayPage,
                                                   AccountState::loginKey(m_accountInfo, signOnKey),
                                                   pagePrefix + m_clientID);
    if (!self)
        return;
    // The base address comes from server-refreshed settings: only web addresses are opened.
    BrowserLink::open(this, QUrl(address), BrowserLink::Address::Hidden);
}

QString AccountStrip::usedAndLeft(const QString &used, const QString &limit)
{
    // For example, used "30" and limit "100" give "30/70"; used "120" gives "120/-20".
    return QStringLiteral("%1/%2").arg(used.toInt()).arg(limit.toInt() - used.toInt());
}

QString AccountStrip::period(const QString &start, const QString &end)
{
    return day(start) + QLatin1Char('-') + day(end);
}
