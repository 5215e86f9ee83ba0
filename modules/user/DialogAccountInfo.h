#pragma once

#include "FormEditUserInfo.h"
#include "FormHvFee.h"
#include "FormSrvInfo.h"
#include "FormUserLogon.h"
#include "kovuser_global.h"

#include <QDialog>
#include <QMap>
#include <QString>

namespace Ui {
class DialogAccountInfo;
}

// The account centre: login status, profile, payment records and services of the signed-on
// user in four tabs. setAccountInfo() with a signed-on map queries the profile and the
// services at once, each waiting in a local event loop of the calling (graphical) thread.
class KOVUSER_EXPORT DialogAccountInfo : public QDialog
{
    Q_OBJECT

public:
    explicit DialogAccountInfo(QWidget *parent = nullptr);
    ~DialogAccountInfo() override;

    // The sign-on hash is read under "ssohash", else "userhash".
    void setAccountInfo(QMap<QString, QString> info);
    void resetAccountInfo();

signals:
    // A provider account obtained by the service tab: keys "usercode" and "userpwd".
    void updateTessalyAccount(QMap<QString, QString> info);
    void updateDunmereAccount(QMap<QString, QString> info);

private slots:
    void onTessaly(QMap<QString, QString> info);
    void onDunmere(QMap<QString, QString> info);

private:
    Ui::DialogAccountInfo *m_ui;
    FormEditUserInfo m_editUserInfo;
    FormSrvInfo m_srvInfo;
    FormUserLogon m_userLogon;
    FormHvFee m_hvFee;
};
