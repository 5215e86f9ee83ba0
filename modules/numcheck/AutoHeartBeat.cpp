/*
 * Sends one heartbeat per run, using the provider hash from the account map. Each run copies its
 * inputs while holding the lock and carries the reply's refresh stamp into the next run. A reply
 * code other than 1 leaves the stamp as it was.
 */
#include "AutoHeartBeat.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <numchk-client/NumChkLink.h>
#include <numchk-client/RespHeartBeat.h>
#include <page/Account.h>

#include <QMutexLocker>

using namespace NumCheckConstants;

AutoHeartBeat::AutoHeartBeat(QObject *parent)
    : QThread(parent)
    , m_numChk(new numchk::NumChkLink(QString(), QString()))
{
}

AutoHeartBeat::~AutoHeartBeat()
{
    m_numChk->abort();
    delete m_numChk;
    DebugLine::write(QStringLiteral("FormNumchk.AutoHeartBeat Destroyed."));
}

void AutoHeartBeat::setAccountInfo(QMap<QString, QString> accountInfo)
{
    QMutexLocker lock(&m_inputLock);
    m_accountInfo = accountInfo;
}

void AutoHeartBeat::setHost(QString host, QString port)
{
    QMutexLocker lock(&m_inputLock);
    m_host = host;
    m_port = port;
}

void AutoHeartBeat::abort()
{
    m_numChk->abort();
}

void AutoHeartBeat::run()
{
    QString userHash;
    {
        QMutexLocker lock(&m_inputLock);
        userHash = Account::fromMap(m_accountInfo).providerHash();
        // The host is set while holding the lock, so host and port come from the same setHost()
        // call.
        m_numChk->setHost(m_host, m_port);
    }
    // Without a provider hash no call is made, and the stamp stays as it was.
    if (userHash.isEmpty())
        return;
    const numchk::RespHeartBeat reply(m_numChk->heartBeat(
        userHash, QLatin1String(LoginSource) + KOVDataBase::getAppVersion(), m_refreshStamp));
    if (reply.getRtnCode() != 1)
        return;
    m_refreshStamp = reply.getRefreshStamp();
    // A refresh parameter such as "10" starts with 1 and emits the signal; "0" or "" does not.
    if (reply.getRefreshParam().startsWith(QLatin1Char('1')))
        emit userStateChanged();
}
