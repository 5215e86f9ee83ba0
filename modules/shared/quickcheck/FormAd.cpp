#include "FormAd.h"
#include "ui_FormAd.h"

#include <base/DebugLine.h>
#include <base/WebAddress.h>
#include <core/widgets/CacheWebView.h>
#include <database/KOVDataBase.h>
#include <page/Account.h>
#include <sso-client/SignedLink.h>
#include <sso-client/SsoLink.h>

#include <QCoreApplication>
#include <QPointer>

namespace quickcheck {

namespace {

QString cacheFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../cache");
}

} // namespace

FormAd::Values FormAd::quickCheckValues()
{
    return {QStringLiteral("ad_app2_riddle"), QStringLiteral("ad_shkj"), &KOVDataBase::getRiddleUrl,
            QStringLiteral("FormRiddle.FormAd Destroyed.")};
}

FormAd::Values FormAd::selfSelectValues()
{
    return {QStringLiteral("ad_app2_zxsh"), QStringLiteral("ad_zxsh"), &KOVDataBase::getZxshUrl,
            QStringLiteral("FormRiddle.FormAd Destroyed.")};
}

FormAd::Values FormAd::recommendationValues()
{
    return {QStringLiteral("ad_app2_riddle"), QStringLiteral("ad_shkj"), &KOVDataBase::getRiddleUrl,
            QStringLiteral("FormRec.FormAd Destroyed.")};
}

FormAd::FormAd(const Values &values, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormAd)
    , m_values(values)
{
    ui->setupUi(this);
    m_pageAds = KOVDataBase::getLocalPageAds();
    m_webView = new CacheWebView(this);
    m_webView->setFixedWidth(280);
    load(m_pageAds.value(m_values.publicPageId));
    connect(m_webView, &CacheWebView::titleChanged, this, &FormAd::onTitleChanged);
    ui->verticalLayout->addWidget(m_webView);
    m_ssoLink.reset(new sso::SsoLink);
}

FormAd::~FormAd()
{
    m_ssoLink->abort();
    delete m_webView;
    delete ui;
    DebugLine::write(m_values.destroyedLine);
}

void FormAd::setAccountInfo(QMap<QString, QString> info)
{
    // A link still being made is for the account that goes now.
    m_ssoLink->abort();
    m_accountInfo = info;
    const QString hash = Account::fromMap(m_accountInfo).ssoHash();
    if (hash.isEmpty()) {
        const QString page = m_values.signedOutPage();
        // The signed page of the user who went does not stay in view.
        if (m_signedPageShown && !WebAddress::isWeb(page))
            m_webView->showEmptyPage();
        else
            load(page);
        m_signedPageShown = false;
        return;
    }
    QPointer<FormAd> guard(this);
    const QSharedPointer<sso::SsoLink> client = m_ssoLink;
    const QString link = sso::SignedLink::build(*client, sso::SignedLink::AccountPage, hash, m_values.pageKey);
    // The panel may have gone, or have been given another account, while the account
    // service was asked.
    if (guard && m_accountInfo == info) {
        load(link);
        m_signedPageShown = WebAddress::isWeb(link);
    }
}

void FormAd::load(const QString &address)
{
    // The addresses come from configuration the server refreshes; offline they are empty, and
    // until a page has come the panel shows the program's own empty page, not a grey band.
    if (WebAddress::isWeb(address))
        m_webView->setPageUrl(address, cacheFolder());
    else if (address.isEmpty() && m_webView->pageUrl().isEmpty())
        m_webView->displayCacheFile();
}

void FormAd::onTitleChanged(const QString &title)
{
    if (title == QStringLiteral("申请成功"))
        emit userStateChanged();
}

} // namespace quickcheck
