/*
 * Implements the facade by passing every public method through call(), which builds a fresh SSO
 * object, ties it to this facade's canceled signal and to the chosen deadline, and runs one
 * operation on it. Each method only adapts its arguments: it hashes an authorisation setting,
 * joins the seven details, or hashes a password that SSO would send as given. Where SSO hashes a
 * password itself (login, bind, change), the password goes through raw, since hashing it here as
 * well would send a hash of a hash. The deadline flag is the only state, read as each call starts.
 */
#include "SsoLink.h"

#include "SSO_p.h"

#include <base/GbkMd5.h>
#include <soapcall/SoapLimits.h>
#include <database/KOVDataBase.h>

namespace sso {

namespace {

// The port text of every call; the port rule turns it into the service port.
const char PortText[] = "80";

// The seven details in the order the service reads them, each inserted once as typed (a
// "%5" in a value stays), commas included.
QString detailInfo(const QString &userName, const QString &companyName, const QString &qq,
                   const QString &wangWang, const QString &email, const QString &phone,
                   const QString &city)
{
    // With every value empty the result is ",,,,,,,END"; a comma typed in a value is not escaped
    // and reaches the service as written.
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,END")
            .arg(userName, companyName, qq, wangWang, email, phone, city);
}

} // namespace

SsoLink::SsoLink() = default;

SsoLink::~SsoLink() = default;

// Only calls whose call object is already connected hear this emission; a call that starts later
// connects afresh and so runs normally.
void SsoLink::abort()
{
    emit canceled();
}

// The flag is never cleared, and call() reads it only as each call starts, so a call already in
// progress keeps its deadline.
void SsoLink::useShortDeadline()
{
    m_shortDeadline = true;
}

// One call object per call, so that calls from several threads never share one; a cancel
// reaches a call of another thread queued, through its waiting loop.
template<typename Operation>
QString SsoLink::call(Operation operation)
{
    // The host is read per call, so a changed "sso_host" setting applies from the next call on.
    SSO sso(KOVDataBase::getSSOHost(), QString::fromLatin1(PortText));
    // The connection ends when sso is destroyed at return, so a later abort() cannot reach a
    // finished call.
    connect(this, &SsoLink::canceled, &sso, &SoapCall::onCanceled);
    if (m_shortDeadline)
        sso.setDeadline(SoapLimits::shortDeadline());
    // The operation runs here synchronously, so the lambdas may capture the method's arguments by
    // reference.
    return operation(sso);
}

QString SsoLink::userLogin(QString userCode, QString userPwd, QString src, QString mcode)
{
    return call([&](SSO &sso) { return sso.userLogin(userCode, userPwd, src, mcode); });
}

QString SsoLink::userLogout(QString userHash, QString src, QString mcode)
{
    return call([&](SSO &sso) { return sso.userLogout(userHash, src, mcode); });
}

QString SsoLink::heartBeat(QString userHash, QString src, QString refreshStamp, QString mcode)
{
    return call([&](SSO &sso) { return sso.heartBeat(userHash, src, refreshStamp, mcode); });
}

QString SsoLink::getServerTime()
{
    return call([](SSO &sso) {
        return sso.getServerTime(GbkMd5::hex(KOVDataBase::getAuthCodeSrvtime()));
    });
}

QString SsoLink::encrypt(QString data)
{
    return call([&](SSO &sso) {
        return sso.encrypt(data, GbkMd5::hex(KOVDataBase::getAuthCodeEncrpt()), QString());
    });
}

QString SsoLink::decrypt(QString data)
{
    return call([&](SSO &sso) {
        return sso.decrypt(data, GbkMd5::hex(KOVDataBase::getAuthCodeEncrpt()), QString());
    });
}

QString SsoLink::regSysAccount(QString sysCode, QString userHash, QString regSrc)
{
    return call([&](SSO &sso) { return sso.regSysAccount(sysCode, userHash, regSrc); });
}

QString SsoLink::bindSysAccount(QString sysCode, QString bindUserCode, QString bindUserPwd,
                                QString userHash)
{
    return call([&](SSO &sso) {
        return sso.bindSysAccount(sysCode, bindUserCode, bindUserPwd, userHash);
    });
}

QString SsoLink::getSysAccount(QString sysCode, QString userHash)
{
    return call([&](SSO &sso) { return sso.getSysAccount(sysCode, userHash); });
}

QString SsoLink::getUserSSO(QString userHash)
{
    return call([&](SSO &sso) { return sso.getUserSSO(userHash); });
}

QString SsoLink::getHvPayInfo(QString dateStart, QString dateEnd, QString userHash)
{
    return call([&](SSO &sso) { return sso.getHvPayInfo(dateStart, dateEnd, userHash); });
}

QString SsoLink::hvUserPay(QString func, QString userHash)
{
    return call([&](SSO &sso) { return sso.hvUserPay(func, userHash); });
}

QString SsoLink::userReg(QString userCode, QString userPwd, QString userName, QString companyName,
                         QString qq, QString wangWang, QString email, QString phone,
                         QString city, QString src, QString mcode, QString authCode,
                         QString regType)
{
    const QString details = detailInfo(userName, companyName, qq, wangWang, email, phone, city);
    return call([&](SSO &sso) {
        // Hashed here because SSO::userReg sends userPwd as given; authCode, unlike the
        // setting-based codes, goes out unhashed.
        return sso.userReg(userCode, GbkMd5::hex(userPwd), details, src, mcode, authCode, regType);
    });
}

QString SsoLink::userEdit(QString userName, QString companyName, QString qq, QString wangWang,
                          QString email, QString phone, QString city, QString userHash)
{
    const QString details = detailInfo(userName, companyName, qq, wangWang, email, phone, city);
    return call([&](SSO &sso) { return sso.editUserInfo(details, userHash); });
}

QString SsoLink::getHVUserInfo(QString userHash)
{
    return call([&](SSO &sso) { return sso.getHVUserInfo(userHash); });
}

QString SsoLink::changePass(QString oldPassword, QString newPassword, QString userHash)
{
    // Raw passwords: SSO::changePass hashes both.
    return call([&](SSO &sso) { return sso.changePass(oldPassword, newPassword, userHash); });
}

QString SsoLink::getSysParam(QString src, QString authCode)
{
    return call([&](SSO &sso) { return sso.getSysParam(src, authCode); });
}

} // namespace sso
