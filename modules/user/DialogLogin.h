#pragma once

#include "kovuser_global.h"

#include <QDialog>
#include <QMap>
#include <QMultiMap>
#include <QString>

class QMovie;
class XValidateLabel;

namespace Ui {
class DialogLogin;
}

namespace sso {
class SsoLink;
}

// The sign-in dialog: user code with the login history, password, captcha and provider;
// signs in at the account service, stores the login and emits the account map. The call
// waits in a local event loop of the graphical thread; "取消" ends it.
class KOVUSER_EXPORT DialogLogin : public QDialog
{
    Q_OBJECT

public:
    explicit DialogLogin(QWidget *parent = nullptr);
    ~DialogLogin() override;

    void genValidateCode();
    void fetchLoginHistory();
    // Stores the login with the check boxes' choices (the password only when remembered)
    // and the chosen provider; true when both were stored.
    bool updateLocalLoginInfo(QString userCode, QString password);

signals:
    // Exactly the keys "userid", "usercode", "ssohash", "username", "starttime", "endtime",
    // "lastloginip", "lastlogintime", "remainmoney", "gifmoney", "summoney", "sumgiftmoney".
    void ssoLoginSucceed(QMap<QString, QString> info);

private slots:
    void on_pushButtonLogin_clicked();
    void on_pushButtonReg_clicked();
    void on_pushButtonForgetPassword_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonRefresh_clicked();
    void on_comboBoxUserCode_currentIndexChanged(const QString &text);
    void on_checkBoxAutoLogin_clicked();
    void on_checkBoxRememberPassword_clicked();

private:
    void showIdle();

    QMap<QString, QString> m_accountInfo;
    Ui::DialogLogin *m_ui;
    QMovie *m_movie;
    sso::SsoLink *m_sso;
    bool m_canceled = false;
    XValidateLabel *m_validateLabel;
    QMultiMap<QString, QString> m_loginHistory;
};
