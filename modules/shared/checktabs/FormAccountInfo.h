#pragma once

#include "AccountService.h"

#include <shared/common/ClickGuard.h>

#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>

class QMovie;

namespace sso {
class SsoLink;
}

namespace checktabs {

namespace Ui {
class FormAccountInfo;
}

// The account strip above a check page's tabs: the page's user state (not signed on,
// service not opened, service unreachable, signed on), the service account's balance, and
// the login, bind, refresh, pay and charge actions. After each good balance reply it tells
// whether the balance covers the amount due (blanceIn() / blanceOut()). Every service call
// blocks in a local event loop of the graphical thread.
class FormAccountInfo : public QWidget
{
    Q_OBJECT

public:
    struct Settings
    {
        QString serviceName;               // "空号检测服务" in the state lines
        QString destroyedLine;             // the destructor's debug line
        QMap<QString, QString> systemCodes; // client id -> provider system code
        // The balance and the payment page carry the sign-on's login key, not the provider
        // account's. Then a user code without a sign-on means the service is out of reach.
        bool signOnKey = false;
    };

    FormAccountInfo(const Settings &settings, std::unique_ptr<AccountService> service,
                    QWidget *parent = nullptr);
    ~FormAccountInfo() override;

    void setHost(QString host, QString port);
    void setClientID(QString clientID);
    int userState() const { return m_userState; }

signals:
    void buttonLoginClick();
    void blanceOut();
    void blanceIn();

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void on_pushButtonLogin_clicked();
    void on_pushButtonCharge_clicked();
    void on_pushButtonRefreshUserState_clicked();
    void onDataUpdated();
    void on_pushButtonPay_clicked();
    void on_pushButtonBind_clicked();

private:
    void setUserState(int state);
    void showStateImage(int state);
    void refreshUserBalance();
    bool checkClickInterval(QObject *sender);
    void openAccountPage(bool signOnKey, const QString &pagePrefix, QObject *sender);

    Ui::FormAccountInfo *ui;
    const Settings m_settings;
    QMap<QString, QString> m_accountInfo;
    QString m_clientID;
    sso::SsoLink *m_ssoLink;
    std::unique_ptr<AccountService> m_service;
    QString m_host;
    QString m_port;
    ClickGuard m_clickGuard;
    QMovie *m_movie;
    int m_userState = 1;
};

} // namespace checktabs
