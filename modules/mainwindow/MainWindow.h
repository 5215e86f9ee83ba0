#pragma once

#include "kovmain_global.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QString>

class AutoDownload;
class AutoLogin;
class ClickLabel;
class DialogUpdateSeg;
class FormNumCheck;
class FormRiddle;
class FormVorn;
class FormWool;
class FormZxsh;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QSplashScreen;
class QTimer;
class QToolButton;
class SSOManage;

namespace Ui {
class MainWindow;
}

namespace sso {
class SsoLink;
}

// The client's one top-level window: the six module pages stacked in one layout, one shown
// at a time and switched from the toolbar; the program and segment versions in the status
// bar; the user's sign-on state, passed on to the service pages, kept alive by a heartbeat.
//
// Graphical thread only. Close it (closeEvent) before destroying it: the close signs off,
// stops every thread of the window and its pages and deletes the pages in a fixed order.
class KOVMAIN_EXPORT MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // testMode: started with "-test" (the background download fetches the test picture).
    explicit MainWindow(bool testMode, QWidget *parent = nullptr);
    ~MainWindow() override;

    void setStartMode(bool testMode);
    void initVariables();
    void initUI();
    void showUpdateDialog();

    // Signs off: stops the service pages' work as the old user, hands every page the empty
    // account, and tells the account service.
    void logout();

public slots:
    void onSegUpdated();
    void onSegNewVersionFound();
    void onAccountInfoUpdated(QMap<QString, QString> tessaly, QMap<QString, QString> dunmere);
    void onSSOLoginSucceed(QMap<QString, QString> info);
    void onAutoLoginOK(QMap<QString, QString> accountInfo);
    void onTimeOut();
    void onToolButtonClick();
    void onPushButtonLoginClick();
    void onPushButtonRegClick();
    void onPushButtonLogoutClick();
    void onPushButtonAccountClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class tst_MainWindow;

    static int heartBeatInterval();
    void hidePages();
    void showNumberCheckPage();
    void stopServices();
    void stopThreads();
    void deleteParts();
    void showSplashMessage(QSplashScreen *splash, const QString &text);

    Ui::MainWindow *ui;
    FormVorn *m_formVorn = nullptr;
    FormNumCheck *m_formTessaly = nullptr;
    FormNumCheck *m_formDunmere = nullptr;
    FormRiddle *m_formRiddle = nullptr;
    FormZxsh *m_formZxsh = nullptr;
    FormWool *m_formWool = nullptr;
    DialogUpdateSeg *m_dialogUpdateSeg = nullptr;
    QButtonGroup *m_toolButtonGroup = nullptr;
    QLabel *m_labelAppVersion = nullptr;
    ClickLabel *m_labelSegVersion = nullptr;
    bool m_closing = false;
    QString m_ssoHash;
    QLabel *m_labelWelcome = nullptr;
    QMap<QString, QString> m_accountInfo;
    // Provider-account threads still running; each deletes itself when it ends.
    QList<SSOManage *> m_ssoManages;
    QTimer *m_heartBeatTimer = nullptr;
    QList<QToolButton *> m_toolButtons;
    QPushButton *m_pushButtonReg = nullptr;
    QPushButton *m_pushButtonAccount = nullptr;
    QPushButton *m_pushButtonLogout = nullptr;
    QPushButton *m_pushButtonLogin = nullptr;
    QSpacerItem *m_spacer = nullptr;
    QWidget *m_loginArea = nullptr;
    QHBoxLayout *m_loginLayout = nullptr;
    QString m_refreshStamp;
    AutoLogin *m_autoLogin = nullptr;
    bool m_testMode = false;
    AutoDownload *m_autoDownload = nullptr;
    // The account-service call the window waits for (heartbeat, account page), if any.
    sso::SsoLink *m_pendingCall = nullptr;
    bool m_heartBeatBusy = false;
    bool m_partsDeleted = false;
};
