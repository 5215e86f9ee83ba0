#pragma once

#include "kovriddle_global.h"

#include <page/ServicePage.h>

#include <QMap>
#include <QString>

class AutoSyncData;
class AutoUploadFile;
class FormShkjFinished;
class QTimer;

namespace quickcheck {
class FormAccountInfo;
class FormAd;
}

namespace Ui {
class FormRiddle;
}

// The module page of the real-number quick check: the account strip over the task tab, the
// advertisement panel beside them, and the two background threads (uploads, record sync)
// that a 5-second timer starts while a user is signed in. The main window hands it every
// account map and stops it on logout and close. Graphical thread.
class KOVRIDDLE_EXPORT FormRiddle : public ServicePage
{
    Q_OBJECT
    friend class tst_FormRiddle;

public:
    explicit FormRiddle(QWidget *parent = nullptr);
    ~FormRiddle() override;

    // The toolbar entry.
    QString title() const override;
    QIcon icon() const override;

    // Stops the timer, aborts both threads and waits for them.
    void stopService() override;
    void updateUserState() override;

signals:
    void userStateChanged();

public slots:
    void setAccountInfo(QMap<QString, QString> info) override;
    void onSyncPause() override;
    void onSyncResume() override;
    void onButtonLoginClick();
    void onTimeOut();

private:
    void initVariables();
    void initUI();
    void connectSignals();
    void disconnectSignals();

    Ui::FormRiddle *ui;
    QTimer *m_timer = nullptr;
    AutoUploadFile *m_uploadWorker = nullptr;
    AutoSyncData *m_syncThread = nullptr;
    FormShkjFinished *m_finished = nullptr;
    quickcheck::FormAd *m_ad = nullptr;
    quickcheck::FormAccountInfo *m_accountInfo = nullptr;
    // Counts the accounts handed to the page, so that a hand-over can tell a later one came.
    int m_accountChanges = 0;
};
