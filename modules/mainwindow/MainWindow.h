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
class QButtonGroup;
class QHBoxLayout;
class QIcon;
class QLabel;
class QPushButton;
class QSpacerItem;
class QSplashScreen;
class QTimer;
class QToolButton;
class SSOManage;
class ServicePage;

namespace Ui {
class MainWindow;
}

namespace sso {
class SsoLink;
}

// The client's one top-level window: the module pages stacked in one layout, one shown at a
// time and switched from the toolbar; the program and segment versions in the status bar; the
// user's sign-on state, passed on to the pages, kept alive by a heartbeat. The window knows
// its pages only as ServicePage entries of its page list (initVariables()).
//
// Graphical thread only. Close it (closeEvent) before destroying it: the close signs off,
// stops every thread of the window and its pages and deletes the pages in a fixed order, once
// no call of the graphical thread waits (a close during a page's call leaves the page until
// the call has returned).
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

    // What the window asks of some pages only; an entry's duties are a combination.
    enum PageDuty {
        // Paused while the segment database is replaced.
        PausesForSegments = 0x1,
        // Fetches the account state again when the heartbeat asks for it.
        RefreshesUserState = 0x2,
    };
    // A page of the window and what sets it apart from the others.
    struct PageEntry {
        ServicePage *page = nullptr;
        // Position of the toolbar button that shows the page; -1: none, the page stays hidden.
        // Pages sharing a button: the one of the default number-check provider shows.
        int button = -1;
        // The number-check provider whose account the page gets; "": the sign-on's account.
        QString provider;
        int duties = 0;
    };

    static int heartBeatInterval();
    void addToolButton(const QString &text, const QIcon &icon);
    void hidePages();
    // Shows the page of the toolbar button at position.
    void showPageOfButton(int position);
    ServicePage *pageOfButton(int position) const;
    // Whether several pages share the button at position.
    bool buttonIsShared(int position) const;
    void stopServices();
    void stopThreads();
    // Deletes the pages and the window's other parts, at once or, while a call waits, later.
    void deletePartsOnceNoCallWaits();
    void deleteParts();
    void showSplashMessage(QSplashScreen *splash, const QString &text);

    Ui::MainWindow *ui;
    // In layout order.
    QList<PageEntry> m_pages;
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
    // The pages' buttons by position, then the about button.
    QList<QToolButton *> m_toolButtons;
    QToolButton *m_aboutButton = nullptr;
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
