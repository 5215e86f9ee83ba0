#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

namespace Ui {
class FormUserLogon;
}

// The login status tab of the account centre: who is signed on, the last login and the
// account's money figures, and the link to change the password.
class FormUserLogon : public QWidget
{
    Q_OBJECT

public:
    explicit FormUserLogon(QWidget *parent = nullptr);
    ~FormUserLogon() override;

    // Shows the map's fields; a map without a sign-on hash shows the "N/A" texts.
    void setLoginInfo(QMap<QString, QString> info);
    void resetLoginInfo();

private slots:
    void on_commandLinkButtonChangePass_clicked();

private:
    Ui::FormUserLogon *m_ui;
    QString m_userHash;
};
