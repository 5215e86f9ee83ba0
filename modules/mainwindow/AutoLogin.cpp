/*
 * Signs on at start on a background thread with the newest stored login, then builds the account
 * map from the service's reply and emits it. The link is owned here and is aborted both by abort()
 * and by the destructor. m_aborted is checked before and after the network call, so an abort at
 * any point suppresses the report. regTempUser() uses the same link and client tag but is
 * independent of run().
 */
#include "AutoLogin_p.h"

#include <database/KOVDataBase.h>
#include <sso-client/RespSSOLogin.h>
#include <sso-client/RespUserReg.h>
#include <sso-client/SsoLink.h>

namespace {

QString clientText()
{
    // The client tag sent with each call is "hv-" followed by the application version.
    return QStringLiteral("hv-") + KOVDataBase::getAppVersion();
}

} // namespace

AutoLogin::AutoLogin(QObject *parent)
    : QThread(parent)
    , m_link(new sso::SsoLink)
{
}

AutoLogin::~AutoLogin()
{
    m_link->abort();
    delete m_link;
}

void AutoLogin::abort()
{
    // The flag is set before the link is aborted, so run() finds it once the call returns and
    // emits nothing.
    m_aborted = true;
    m_link->abort();
}

void AutoLogin::run()
{
    const QMultiMap<QString, QString> rows = KOVDataBase::getDefaultLoginInfo();
    // values() lists the newest sign-in first.
    QString userCode = rows.values(QStringLiteral("usercode")).value(0);
    const QString password = rows.values(QStringLiteral("password")).value(0);
    // Without "isauto" equal to "1" the user code is cleared, which ends the run at the next check
    // before any call is made.
    if (rows.values(QStringLiteral("isauto")).value(0) != QLatin1String("1"))
        userCode.clear();
    if (userCode.isEmpty() || m_aborted)
        return;

    const QString reply = m_link->userLogin(userCode, password, clientText(), KOVDataBase::getAppHash());
    // An empty reply, or an abort that came while the call was waiting, ends the run without a
    // report.
    if (reply.isEmpty() || m_aborted)
        return;
    const sso::RespSSOLogin login(reply);
    // Only reply code 1 counts as signed on; any other code ends the run silently.
    if (login.getRtnCode() != 1)
        return;
    const QMap<QString, QString> account = {
        {QStringLiteral("userid"), login.getUserID()},
        {QStringLiteral("usercode"), login.getUserCode()},
        {QStringLiteral("ssohash"), login.getUserHash()},
        {QStringLiteral("username"), login.getUserName()},
        {QStringLiteral("starttime"), login.getUserStartTime()},
        {QStringLiteral("endtime"), login.getUserEndTime()},
        {QStringLiteral("lastloginip"), login.getUserLastLoginIP()},
        {QStringLiteral("lastlogintime"), login.getUserLastLoginTime()},
        {QStringLiteral("remainmoney"), login.getUserRemainMoney()},
        {QStringLiteral("gifmoney"), login.getUserGiftMoney()},
        {QStringLiteral("summoney"), login.getUserSumMoney()},
        {QStringLiteral("sumgiftmoney"), login.getUserSumGiftMoney()},
        {QStringLiteral("regtype"), login.getUserRegType()},
    };
    emit autoLoginOK(account);
}

bool AutoLogin::regTempUser()
{
    const QString hash = KOVDataBase::getAppHash();
    // The application hash is passed in three places, alongside the client tag and the type
    // "temp"; every other field is empty.
    const QString reply = m_link->userReg(hash, hash, QString(), QString(), QString(), QString(),
                                          QString(), QString(), QString(), clientText(), hash,
                                          QString(), QStringLiteral("temp"));
    return sso::RespUserReg(reply).getRtnCode() == 1;
}
