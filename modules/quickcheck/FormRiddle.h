#pragma once

#include "kovriddle_global.h"

#include <QMap>
#include <QString>
#include <QWidget>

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
class KOVRIDDLE_EXPORT FormRiddle : public QWidget
{
    Q_OBJECT
    friend class tst_FormRiddle;

public:
    explicit FormRiddle(QWidget *parent = nullptr);
    ~FormRiddle() override;

    // Stops the timer, aborts both threads and waits for them.
    void stopService();
    void updateUserState();

signals:
    void buttonLoginClick();
    void userStateChanged();

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void onSyncPause();
    void onSyncResume();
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
};
