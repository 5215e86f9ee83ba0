#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class CacheWebView;
class QVBoxLayout;

namespace sso {
class SsoLink;
}

namespace checktabs {

// The web panel beside a check page's tabs: the provider's notice page, or, once the
// service login has given a login key, the user's signed account page of the account
// service (page key: the module's prefix and the client id). Building the signed address
// makes two blocking account-service calls in the graphical thread.
class FormAd : public QWidget
{
    Q_OBJECT

public:
    // pagePrefix: "ad_" for the number-check pages; destroyedLine: the destructor's debug line.
    FormAd(const QString &pagePrefix, const QString &destroyedLine, QWidget *parent = nullptr);
    ~FormAd() override;

    void setNoticeUrl(QString url);
    void setClientID(QString clientID);
    QString buildAccountPageUrl();

public slots:
    void setAccountInfo(QMap<QString, QString> info);

private:
    // Only web addresses reach the view: the addresses come from server-refreshed settings. An
    // empty one shows the program's own empty page until a page has come, then changes nothing.
    void load(const QString &address);

    QVBoxLayout *m_layout;
    QString m_noticeUrl;
    CacheWebView *m_webView;
    QMap<QString, QString> m_accountInfo;
    QString m_clientID;
    sso::SsoLink *m_ssoLink;
    const QString m_pagePrefix;
    const QString m_destroyedLine;
    // The panel shows the account page of the user now signed on.
    bool m_accountPageShown = false;
};

} // namespace checktabs
