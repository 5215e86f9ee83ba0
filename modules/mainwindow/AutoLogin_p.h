#pragma once

#include <QMap>
#include <QString>
#include <QThread>

#include <atomic>

namespace sso {
class SsoLink;
}

// Signs the user of the newest stored login on at start, when that login asked for it
// ("isauto" "1"). Runs once; reports only a successful sign-in.
class AutoLogin : public QThread
{
    Q_OBJECT

public:
    explicit AutoLogin(QObject *parent = nullptr);
    // Aborts a call still waiting; the owner waits for the thread before deleting it.
    ~AutoLogin() override;

    // Any thread: ends the call under way; nothing is reported afterwards.
    void abort();

    // Registers a temporary account keyed by the application hash; true on reply code 1.
    // Nothing calls it at present.
    bool regTempUser();

signals:
    // The thirteen keys of a signed-on account (the sign-in dialog's twelve and "regtype").
    void autoLoginOK(QMap<QString, QString> accountInfo);

protected:
    void run() override;

private:
    sso::SsoLink *m_link;
    std::atomic_bool m_aborted{false};
};
