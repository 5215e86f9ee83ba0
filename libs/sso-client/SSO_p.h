#pragma once

#include <soapcall/SoapCall.h>

namespace sso {

// One blocking call to the sign-on and account service (see SoapCall): construct, call one
// operation, destroy. The port follows the services' port rule. Passwords named below go
// out as their GBK MD5 (GbkMd5); every other argument is sent as given.
class SSO : public SoapCall
{
public:
    SSO(const QString &host, const QString &portText);

    // userPwd is hashed.
    QString userLogin(const QString &userCode, const QString &userPwd, const QString &src,
                      const QString &mcode);
    QString userLogout(const QString &userHash, const QString &src, const QString &mcode);
    QString heartBeat(const QString &userHash, const QString &src, const QString &refreshStamp,
                      const QString &mcode);
    QString getServerTime(const QString &authCode);
    QString encrypt(const QString &data, const QString &authCode, const QString &key);
    QString decrypt(const QString &data, const QString &authCode, const QString &key);
    QString regSysAccount(const QString &sysCode, const QString &userHash, const QString &regSrc);
    // bindUserPwd is hashed.
    QString bindSysAccount(const QString &sysCode, const QString &bindUserCode,
                           const QString &bindUserPwd, const QString &userHash);
    QString getSysAccount(const QString &sysCode, const QString &userHash);
    QString getUserSSO(const QString &userHash);
    QString getHvPayInfo(const QString &dateStart, const QString &dateEnd, const QString &userHash);
    QString getTransferInfo(const QString &dateStart, const QString &dateEnd,
                            const QString &userHash);
    QString userTransfer(const QString &sndsyscode, const QString &rcvsyscode,
                         const QString &trsfmoney, const QString &trsfmemo,
                         const QString &userHash);
    QString hvUserPay(const QString &func, const QString &userHash);
    // userPwd is sent as given: the facade hashes it.
    QString userReg(const QString &userCode, const QString &userPwd, const QString &detailInfo,
                    const QString &src, const QString &mcode, const QString &authCode,
                    const QString &regType);
    QString editUserInfo(const QString &detailInfo, const QString &userHash);
    QString getHVUserInfo(const QString &userHash);
    QString getHVUserBalance(const QString &userHash);
    // Both passwords are hashed.
    QString changePass(const QString &oldPassword, const QString &newPassword,
                       const QString &userHash);
    QString getSysParam(const QString &src, const QString &authCode);
};

} // namespace sso
