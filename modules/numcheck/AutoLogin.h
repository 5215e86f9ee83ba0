#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

namespace numchk {
class NumChkLink;
}

// Logs a provider account in to the number-check service, once per start: the account map
// with the provider's login key added on success goes out through loginFinished() after
// every attempt, whatever its outcome; then the provider's service parameters are refreshed
// under its client id. The setters are called from the graphical thread; a run copies the
// inputs at its start. abort() (any thread) only cuts a pending call short.
class AutoLogin : public QThread
{
    Q_OBJECT

public:
    explicit AutoLogin(QObject *parent = nullptr);
    ~AutoLogin() override;

    void setAccountInfo(QMap<QString, QString> accountInfo);
    void setClientID(QString clientId);
    void setHost(QString host, QString port);
    // A paused run still logs in but skips the parameter refresh.
    void setPause(bool pause);
    void abort();

signals:
    void loginFinished(QMap<QString, QString> accountInfo);

protected:
    void run() override;

private:
    void fetchSysParam(const QString &clientId);

    QMutex m_inputLock;
    QMap<QString, QString> m_accountInfo;
    QString m_host;
    QString m_port;
    QString m_clientID;
    std::atomic_bool m_pause{false};
    numchk::NumChkLink *m_numChk;
};
