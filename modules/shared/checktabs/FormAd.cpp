#include "FormAd.h"

#include <base/DebugLine.h>
#include <base/WebAddress.h>
#include <core/widgets/CacheWebView.h>
#include <page/Account.h>
#include <sso-client/SignedLink.h>
#include <sso-client/SsoLink.h>

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace checktabs {

FormAd::FormAd(const QString &pagePrefix, const QString &destroyedLine, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_webView(new CacheWebView(this))
    , m_ssoLink(new sso::SsoLink)
    , m_pagePrefix(pagePrefix)
    , m_destroyedLine(destroyedLine)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("FormAd"));
    resize(400, 300);
    setWindowTitle(QStringLiteral("Form"));
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_webView->setMinimumWidth(280);
    m_webView->setMaximumWidth(280);
    m_layout->addWidget(m_webView);
    // Offline no notice page comes: the program's own empty page instead of a grey band.
    load(QString());
}

FormAd::~FormAd()
{
    m_ssoLink->abort();
    delete m_ssoLink;
    delete m_webView;
    DebugLine::write(m_destroyedLine);
}

void FormAd::setNoticeUrl(QString url)
{
    m_noticeUrl = url;
    load(url);
}

void FormAd::setClientID(QString clientID)
{
    m_clientID = clientID;
}

void FormAd::setAccountInfo(QMap<QString, QString> info)
{
    // A link still being made is for the account that goes now.
    m_ssoLink->abort();
    m_accountInfo = info;
    // The provider's own login makes the account page reachable.
    if (Account::fromMap(info).providerHash().isEmpty()) {
        // The account page of the user who went does not stay in view.
        if (m_accountPageShown && !WebAddress::isWeb(m_noticeUrl))
            m_webView->showEmptyPage();
        else
            load(m_noticeUrl);
        m_accountPageShown = false;
        return;
    }
    QPointer<FormAd> self(this);
    const QString address = buildAccountPageUrl();
    // Deleted, or given another account, while the link was made.
    if (self && m_accountInfo == info) {
        load(address);
        m_accountPageShown = WebAddress::isWeb(address);
    }
}

QString FormAd::buildAccountPageUrl()
{
    return sso::SignedLink::build(*m_ssoLink, sso::SignedLink::AccountPage,
                                  Account::fromMap(m_accountInfo).ssoHash(), m_pagePrefix + m_clientID);
}

void FormAd::load(const QString &address)
{
    if (WebAddress::isWeb(address))
        m_webView->setPageUrl(address, QCoreApplication::applicationDirPath() + QStringLiteral("/../cache/"));
    else if (address.isEmpty() && m_webView->pageUrl().isEmpty())
        m_webView->displayCacheFile();
}

} // namespace checktabs
