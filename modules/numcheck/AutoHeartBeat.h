#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

namespace numchk {
class NumChkLink;
}

// Keeps a provider's number-check login alive: one heartbeat with the provider's login key
// per start, none without it. The refresh stamp of the last successful heartbeat goes with
// the next one, also after a new login. setAccountInfo() and setHost() are called from the
// graphical thread; a run copies them at its start. abort() (any thread) only cuts the
// pending call short.
class AutoHeartBeat : public QThread
{
    Q_OBJECT

public:
    explicit AutoHeartBeat(QObject *parent = nullptr);
    ~AutoHeartBeat() override;

    void setHost(QString host, QString port);
    void abort();

public slots:
    void setAccountInfo(QMap<QString, QString> accountInfo);

signals:
    // A successful heartbeat's refresh parameter begins with "1".
    void userStateChanged();

protected:
    void run() override;

private:
    QMutex m_inputLock;
    QMap<QString, QString> m_accountInfo;
    QString m_host;
    QString m_port;
    // Written by run() only; runs never overlap.
    QString m_refreshStamp;
    numchk::NumChkLink *m_numChk;
};
