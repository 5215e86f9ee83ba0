#pragma once

#include "kovzxsh_global.h"

#include <page/ServicePage.h>

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QString>

class AutoSyncZxshData;
class AutoSyncZxshSltPackno;
class FormAccountInfo;
class FormCommandArea;
class FormShkjFree;
class FormShkjHotArea;
class FormShkjReserve;
class QTimer;

namespace Ui {
class FormZxsh;
}
namespace quickcheck {
class FormAd;
}

// The self-selected real-number page: the account strip, the command panel that opens the
// pack selection dialog, the tabs of tasks, hot areas and reservations, and the web panel. While a user is
// signed on its parts are wired together and a 5000 ms timer starts the task and pack sync
// passes; an empty account map (sign-off) removes the wiring.
//
// Graphical thread only. The destructor ends the sync passes (their service calls are
// aborted) and waits for them.
class KOVZXSH_EXPORT FormZxsh : public ServicePage
{
    Q_OBJECT

public:
    explicit FormZxsh(QWidget *parent = nullptr);
    ~FormZxsh() override;

    // The toolbar entry.
    QString title() const override;
    QIcon icon() const override;

    // Stops the timer and ends both sync passes; the next non-empty map starts it again.
    void stopService() override;
    void updateUserState() override;

public slots:
    // A non-empty map signs the module on, an empty one off; every part gets the map.
    void setAccountInfo(QMap<QString, QString> info) override;
    void onTimeOut();
    void onZxshDown();
    void onZxshReserve();
    void onSyncPause() override;
    void onSyncResume() override;

signals:
    void userStateChanged();

private:
    friend class tst_FormZxsh;

    void initVariables();
    void initUI();
    void connectSignals();
    void disconnectSignals();

    Ui::FormZxsh *ui;
    FormAccountInfo *m_accountInfo = nullptr;
    // Counts the accounts handed to the page, so that a hand-over can tell a later one came.
    int m_accountChanges = 0;
    FormCommandArea *m_commandArea = nullptr;
    FormShkjFree *m_free = nullptr;
    FormShkjReserve *m_reserve = nullptr;
    FormShkjHotArea *m_hotArea = nullptr;
    quickcheck::FormAd *m_ad = nullptr;
    QTimer *m_timer = nullptr;
    AutoSyncZxshData *m_syncData = nullptr;
    AutoSyncZxshSltPackno *m_syncPackno = nullptr;
    // The signed-on wiring, made once per sign-on.
    QList<QMetaObject::Connection> m_connections;
};
