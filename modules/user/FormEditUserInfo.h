#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class FormEditUserInfo;
}

// The profile tab of the account centre: the user's registration details as the account
// service keeps them, reloaded and edited there. Service calls wait in a local event loop.
class FormEditUserInfo : public QWidget
{
    Q_OBJECT

public:
    explicit FormEditUserInfo(QWidget *parent = nullptr);
    ~FormEditUserInfo() override;

    // A hash loads the profile at once; "" clears the edits.
    void setUserHash(QString userHash);

private slots:
    void on_pushButtonRefresh_clicked();
    void on_pushButtonEdit_clicked();

private:
    void clearUserInfo();

    Ui::FormEditUserInfo *m_ui;
    QString m_userHash;
};
