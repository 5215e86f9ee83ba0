#pragma once

#include "AccountService.h"

#include <shared/common/AccountStrip.h>

#include <QMap>
#include <QString>

#include <memory>

namespace checktabs {

namespace Ui {
class FormAccountInfo;
}

// The account strip above a check page's tabs: the service account's balance, and besides
// the strip's login, refresh and charge the pay action and the binding of a service not
// opened yet. After each good balance reply it tells whether the balance covers the amount
// due (blanceIn() / blanceOut()).
class FormAccountInfo : public AccountStrip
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

signals:
    void blanceOut();
    void blanceIn();

public slots:
    void on_pushButtonPay_clicked();
    void on_pushButtonBind_clicked();

private:
    void readFigures(const QString &loginKey) override;
    void abortFigures() override;

    Ui::FormAccountInfo *ui;
    const Settings m_settings;
    // Shared with a balance call in progress, which outlives the strip when the strip goes first.
    std::shared_ptr<AccountService> m_service;
};

} // namespace checktabs
