#pragma once

#include "ClickGuard.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QMovie;
class QPushButton;

namespace sso {
class SsoLink;
}

// The one-line account strip above a service page: the page's user state (not signed on,
// service not opened, service unreachable, signed on) as a picture and a line, and, signed
// on, the service account's figures with a refresh button and the signed pages of the
// account service (charge, ...), each button at most once in 30 seconds. An animation
// stands in for the state picture while the figures are read.
//
// A module's strip keeps its own form and gives the form's widgets (setParts()), its
// settings and the reading of its figures (readFigures()). Graphical thread; the service
// calls block in a local event loop, and the strip may be deleted while one waits.
class AccountStrip : public QWidget
{
    Q_OBJECT

public:
    struct Settings
    {
        QString serviceName;   // names the service in the state lines
        QString destroyedLine; // the destructor's debug line
        // The figures and the payment page carry the sign-on's login key, not the provider
        // account's. Then a user code without a sign-on means the service is out of reach.
        bool signOnKey = true;
        // Signed on, this line shows in place of the figures; empty: the figures show.
        QString usableLine;
    };

    // The widgets of the module's form that the strip drives.
    struct Parts
    {
        QWidget *background = nullptr;
        QLabel *stateImage = nullptr;
        QWidget *figures = nullptr; // shown when signed on
        QWidget *line = nullptr;    // the state line otherwise
        QLabel *tip = nullptr;
        QLabel *tip2 = nullptr;
        QPushButton *login = nullptr;
        QPushButton *refresh = nullptr;
        QPushButton *charge = nullptr;
        // A form with a bind button invites to open a service not opened yet.
        QLabel *tip3 = nullptr;
        QPushButton *bind = nullptr;
    };

    ~AccountStrip() override;

    // The signed pages end with this id ("zxcz_" + id).
    void setClientID(QString clientID);
    int userState() const { return m_state; }

signals:
    void buttonLoginClick();

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    // Reads the figures again, whatever the state.
    void onDataUpdated();
    void on_pushButtonLogin_clicked();
    void on_pushButtonCharge_clicked();
    void on_pushButtonRefreshUserState_clicked();

protected:
    AccountStrip(const Settings &settings, QWidget *parent);

    // Takes the widgets once the form is set up, gives them the strip's looks and shows
    // the signed-off line.
    void setParts(const Parts &parts);
    // Reads the figures with the service's login key and shows them. Blocks; the strip may
    // be gone when the call returns.
    virtual void readFigures(const QString &loginKey) = 0;
    // Ends a reading of the figures in progress at once (the account it was for has gone).
    virtual void abortFigures() = 0;
    // Opens the account service's page pagePrefix + client id, signed with the sign-on's
    // (signOnKey) or the provider's login key, when a click of button may proceed.
    void openSignedPage(bool signOnKey, const QString &pagePrefix, QPushButton *button);

    const QMap<QString, QString> &accountInfo() const { return m_accountInfo; }
    QString clientID() const { return m_clientID; }

    // "used/left", the remainder signed; figures that are no integers count as 0.
    static QString usedAndLeft(const QString &used, const QString &limit);
    // "yy年MM月dd日-yy年MM月dd日" of two service times; a time that does not read is empty.
    static QString period(const QString &start, const QString &end);

private:
    void setUserState(int state);
    void showStateImage(int state);
    void refresh();
    // Signed on and not clicked within the interval; otherwise shows why not.
    bool acceptClick(bool signOnKey, QPushButton *button);

    const Settings m_settings;
    Parts m_parts;
    QMap<QString, QString> m_accountInfo;
    QString m_clientID;
    // Shared with a call in progress, which outlives the strip when the strip goes first.
    QSharedPointer<sso::SsoLink> m_ssoLink;
    std::unique_ptr<QMovie> m_busy;
    ClickGuard m_clickGuard;
    int m_state = 1;
};
