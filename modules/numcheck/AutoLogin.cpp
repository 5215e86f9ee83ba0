/*
 * Logs in once per run with the user code and password from the account map. It emits the map,
 * with the provider hash added only on code 1, and then may refresh the service parameters under
 * the client id. Inputs are copied under m_inputLock at the start of run, so setters called
 * meanwhile apply to the next run. m_pause is atomic and is read without the lock.
 */
#include "AutoLogin.h"

#include "constants.h"

#include <base/DebugLine.h>
#include <base/GbkMd5.h>
#include <database/KOVDataBase.h>
#include <numchk-client/NumChkLink.h>
#include <numchk-client/RespGetNumchkSysParam.h>
#include <numchk-client/RespLogin.h>
#include <page/Account.h>

#include <QMutexLocker>

using namespace NumCheckConstants;

AutoLogin::AutoLogin(QObject *parent)
    : QThread(parent)
    , m_numChk(new numchk::NumChkLink(QString(), QString()))
{
}

AutoLogin::~AutoLogin()
{
    m_numChk->abort();
    delete m_numChk;
    DebugLine::write(QStringLiteral("FormNumchk.AutoLogin Destroyed."));
}

void AutoLogin::setAccountInfo(QMap<QString, QString> accountInfo)
{
    QMutexLocker lock(&m_inputLock);
    m_accountInfo = accountInfo;
}

void AutoLogin::setClientID(QString clientId)
{
    QMutexLocker lock(&m_inputLock);
    m_clientID = clientId;
}

void AutoLogin::setHost(QString host, QString port)
{
    QMutexLocker lock(&m_inputLock);
    m_host = host;
    m_port = port;
}

void AutoLogin::setPause(bool pause)
{
    m_pause = pause;
}

void AutoLogin::abort()
{
    m_numChk->abort();
}

void AutoLogin::run()
{
    Account result;
    QString clientId;
    {
        QMutexLocker lock(&m_inputLock);
        result = Account::fromMap(m_accountInfo);
        clientId = m_clientID;
        m_numChk->setHost(m_host, m_port);
    }
    const QString userCode = result.userCode();
    const QString password = result.password();
    // When both fields are empty the call is skipped, and the unchanged map still goes out.
    if (!userCode.isEmpty() || !password.isEmpty()) {
        // The stored password is sent as it is.
        const numchk::RespLogin reply(m_numChk->userLogin(
            userCode, password, true, QLatin1String(LoginSource) + KOVDataBase::getAppVersion()));
        if (reply.getRtnCode() == 1)
            result.setProviderHash(reply.getUserHash());
    }
    // Emitted before the parameter fetch, so the receiver gets the login result without waiting on
    // that second call.
    emit loginFinished(result.toMap());
    fetchSysParam(clientId);
}

void AutoLogin::fetchSysParam(const QString &clientId)
{
    // Without a client id there is no group to store under. The pause flag is read here, after the
    // login, so a pause set during the login still skips the fetch.
    if (clientId.isEmpty() || m_pause)
        return;
    // The request is signed with the MD5 hex digest of the source text followed by the seg auth
    // code.
    const QString source = QLatin1String(ParamSource) + KOVDataBase::getAppVersion();
    const QString reply =
        m_numChk->getSysParam(source, GbkMd5::hex(source + KOVDataBase::getAuthCodeSeg()));
    // A reply without parameters (cancelled, refused) keeps the ones stored, and so does a
    // store that fails (stored whole or not at all); the next sign-in fetches them again.
    const QMap<QString, QString> params = numchk::RespGetNumchkSysParam(reply).getRs();
    if (!params.isEmpty() && !KOVDataBase::updateSrvParam(clientId, params))
        DebugLine::write(QStringLiteral("AutoLogin: the service parameters are not stored: the stored ones stay"));
}
