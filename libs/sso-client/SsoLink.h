#pragma once

#include "ssolink_global.h"

#include <QObject>
#include <QString>

namespace sso {

// The sign-on and account web service: one blocking method per operation, returning the
// reply text (JSON), "" after any failure, or "ABORT" after abort().
//
// Every call goes to the host of the "sso_host" setting, read afresh per call, at the
// service port. Each call waits in a local event loop of the calling thread (events keep
// flowing; calls may nest); calls from several threads at once on one facade are
// independent. The facade holds no state of its own but the choice of deadline.
//
// Passwords and authorisation codes go out as the lower-case hexadecimal MD5 of their GBK
// bytes; nothing here writes them, the user hash or a reply to the debug output.
class SSOLINK_EXPORT SsoLink : public QObject
{
    Q_OBJECT

public:
    SsoLink();
    ~SsoLink() override;

    // Ends every call in progress on this facade, in whatever thread it waits, with "ABORT"
    // unless its reply has arrived. Any thread; a call that starts afterwards is not affected.
    void abort();
    // Calls started afterwards end at the short deadline of the close path (see SoapLimits)
    // instead of the usual one.
    void useShortDeadline();

    // "UserLogin"; the password goes out as its MD5.
    QString userLogin(QString userCode, QString userPwd, QString src, QString mcode);
    // "UserLogout".
    QString userLogout(QString userHash, QString src, QString mcode);
    // "HeartBeat".
    QString heartBeat(QString userHash, QString src, QString refreshStamp, QString mcode);
    // "GetServerTime", signed with the MD5 of the "authcode_srvtime" setting.
    QString getServerTime();
    // "Encrypt" and "Decrypt", signed with the MD5 of the "authcode_encrypt" setting.
    QString encrypt(QString data);
    QString decrypt(QString data);
    // "RegSysAccount": opens an account in another system for the signed-on user.
    QString regSysAccount(QString sysCode, QString userHash, QString regSrc);
    // "BindSysAccount"; the password goes out as its MD5.
    QString bindSysAccount(QString sysCode, QString bindUserCode, QString bindUserPwd,
                           QString userHash);
    // "GetSysAccount": the user's account in one bound system.
    QString getSysAccount(QString sysCode, QString userHash);
    // "GetUserSSO": the user's accounts in every bound system.
    QString getUserSSO(QString userHash);
    // "GetHvPayInfo": the payments between two dates.
    QString getHvPayInfo(QString dateStart, QString dateEnd, QString userHash);
    // "HvUserPay".
    QString hvUserPay(QString func, QString userHash);
    // "UserReg": the password goes out as its MD5; the seven details are joined into
    // "name,company,qq,wangwang,email,phone,city,END", each as typed.
    QString userReg(QString userCode, QString userPwd, QString userName, QString companyName,
                    QString qq, QString wangWang, QString email, QString phone, QString city,
                    QString src, QString mcode, QString authCode, QString regType);
    // "EditUserInfo": the seven details joined as for userReg.
    QString userEdit(QString userName, QString companyName, QString qq, QString wangWang,
                     QString email, QString phone, QString city, QString userHash);
    // "GetHvUserInfo".
    QString getHVUserInfo(QString userHash);
    // "ChgUserPwd"; both passwords go out as their MD5.
    QString changePass(QString oldPassword, QString newPassword, QString userHash);
    // "GetSysParam".
    QString getSysParam(QString src, QString authCode);

signals:
    void canceled();

private:
    template<typename Operation>
    QString call(Operation operation);

    bool m_shortDeadline = false;
};

} // namespace sso
