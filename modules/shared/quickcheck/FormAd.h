#pragma once

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class CacheWebView;

namespace sso {
class SsoLink;
}

namespace Ui {
class FormAd;
}

namespace quickcheck {

// The web panel beside a real-number service page: the module's public page while nobody
// is signed in, the account service's signed page for the user after sign-in. A page whose
// title is exactly "申请成功" emits userStateChanged(). Only http and https addresses are
// loaded. Graphical thread; building the signed link blocks in the account client's loop.
class FormAd : public QWidget
{
    Q_OBJECT

public:
    // What differs between the modules that compile the panel in.
    struct Values
    {
        QString publicPageId;   // page id of the page-advertisement table
        QString pageKey;        // "p" of the signed link
        QString (*signedOutPage)(); // the page after sign-out
        QString destroyedLine;
    };
    static Values quickCheckValues();
    static Values selfSelectValues();
    static Values recommendationValues();

    explicit FormAd(const Values &values = quickCheckValues(), QWidget *parent = nullptr);
    ~FormAd() override;

    void setAccountInfo(QMap<QString, QString> info);

signals:
    void userStateChanged();

private slots:
    void onTitleChanged(const QString &title);

private:
    void load(const QString &address);

    Ui::FormAd *ui;
    // The panel shows the signed page of the user now signed on.
    bool m_signedPageShown = false;
    const Values m_values;
    QMap<QString, QString> m_accountInfo;
    QMap<QString, QString> m_pageAds;
    CacheWebView *m_webView;
    // Shared with a link being built, which outlives the panel when the panel goes first.
    QSharedPointer<sso::SsoLink> m_ssoLink;
};

} // namespace quickcheck
