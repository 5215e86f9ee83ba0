/*
 * Turns each account-service operation into one SOAP request through the inherited SoapCall::call.
 * Each method picks the remote operation name and lists its arguments as name/text pairs, and the
 * text that call returns is handed back unchanged for a reply class to parse. Nothing is checked
 * or converted here except the passwords of UserLogin, BindSysAccount and ChgUserPwd, which go out
 * as GbkMd5::hex digests. Most calls after login carry the userHash that the login reply supplies.
 */
#include "SSO_p.h"

#include <base/GbkMd5.h>

namespace sso {

// The port text is not parsed here: SoapCall::servicePort decides the port number, so the rule for
// odd or empty port texts lives there.
SSO::SSO(const QString &host, const QString &portText)
    : SoapCall(host, SoapCall::servicePort(portText))
{
}

// Only the password is digested; userCode, src and mcode go out exactly as given.
QString SSO::userLogin(const QString &userCode, const QString &userPwd, const QString &src,
                       const QString &mcode)
{
    return call(QStringLiteral("UserLogin"),
                {{QStringLiteral("userCode"), userCode},
                 {QStringLiteral("userPwd"), GbkMd5::hex(userPwd)},
                 {QStringLiteral("src"), src},
                 {QStringLiteral("mcode"), mcode}});
}

QString SSO::userLogout(const QString &userHash, const QString &src, const QString &mcode)
{
    return call(QStringLiteral("UserLogout"),
                {{QStringLiteral("userHash"), userHash},
                 {QStringLiteral("src"), src},
                 {QStringLiteral("mcode"), mcode}});
}

// RespSSOHeartBeat reads a "refreshStamp" out of a HeartBeat reply, which is the same name as this
// argument.
QString SSO::heartBeat(const QString &userHash, const QString &src, const QString &refreshStamp,
                       const QString &mcode)
{
    return call(QStringLiteral("HeartBeat"),
                {{QStringLiteral("userHash"), userHash},
                 {QStringLiteral("src"), src},
                 {QStringLiteral("refreshStamp"), refreshStamp},
                 {QStringLiteral("mcode"), mcode}});
}

QString SSO::getServerTime(const QString &authCode)
{
    return call(QStringLiteral("GetServerTime"), {{QStringLiteral("authCode"), authCode}});
}

// The data and key go out as plain text, and RespEncrypt picks "encryptData" out of the reply.
QString SSO::encrypt(const QString &data, const QString &authCode, const QString &key)
{
    return call(QStringLiteral("Encrypt"),
                {{QStringLiteral("data"), data},
                 {QStringLiteral("authCode"), authCode},
                 {QStringLiteral("key"), key}});
}

// Takes the same three arguments as encrypt; RespDecrypt reads "decryptData" from the reply.
QString SSO::decrypt(const QString &data, const QString &authCode, const QString &key)
{
    return call(QStringLiteral("Decrypt"),
                {{QStringLiteral("data"), data},
                 {QStringLiteral("authCode"), authCode},
                 {QStringLiteral("key"), key}});
}

// The parameter regSrc travels as the element "regsrc", all in lower case. XML names are
// case-sensitive, so renaming the element changes what the service receives.
QString SSO::regSysAccount(const QString &sysCode, const QString &userHash, const QString &regSrc)
{
    return call(QStringLiteral("RegSysAccount"),
                {{QStringLiteral("sysCode"), sysCode},
                 {QStringLiteral("userHash"), userHash},
                 {QStringLiteral("regsrc"), regSrc}});
}

// bindUserPwd is digested with GbkMd5::hex like the login password, while bindUserCode goes out as
// typed.
QString SSO::bindSysAccount(const QString &sysCode, const QString &bindUserCode,
                            const QString &bindUserPwd, const QString &userHash)
{
    return call(QStringLiteral("BindSysAccount"),
                {{QStringLiteral("sysCode"), sysCode},
                 {QStringLiteral("bindUserCode"), bindUserCode},
                 {QStringLiteral("bindUserPwd"), GbkMd5::hex(bindUserPwd)},
                 {QStringLiteral("userHash"), userHash}});
}

QString SSO::getSysAccount(const QString &sysCode, const QString &userHash)
{
    return call(QStringLiteral("GetSysAccount"),
                {{QStringLiteral("sysCode"), sysCode}, {QStringLiteral("userHash"), userHash}});
}

QString SSO::getUserSSO(const QString &userHash)
{
    return call(QStringLiteral("GetUserSSO"), {{QStringLiteral("userHash"), userHash}});
}

// dateStart and dateEnd are passed as given, with no check of format or order.
QString SSO::getHvPayInfo(const QString &dateStart, const QString &dateEnd,
                          const QString &userHash)
{
    return call(QStringLiteral("GetHvPayInfo"),
                {{QStringLiteral("dateStart"), dateStart},
                 {QStringLiteral("dateEnd"), dateEnd},
                 {QStringLiteral("userHash"), userHash}});
}

// Uses the same argument names and order as getHvPayInfo; only the operation name differs.
QString SSO::getTransferInfo(const QString &dateStart, const QString &dateEnd,
                             const QString &userHash)
{
    return call(QStringLiteral("GetTransferInfo"),
                {{QStringLiteral("dateStart"), dateStart},
                 {QStringLiteral("dateEnd"), dateEnd},
                 {QStringLiteral("userHash"), userHash}});
}

// The money amount is text, so its format is whatever the caller supplies; nothing here parses it.
QString SSO::userTransfer(const QString &sndsyscode, const QString &rcvsyscode,
                          const QString &trsfmoney, const QString &trsfmemo,
                          const QString &userHash)
{
    return call(QStringLiteral("UserTransfer"),
                {{QStringLiteral("sndsyscode"), sndsyscode},
                 {QStringLiteral("rcvsyscode"), rcvsyscode},
                 {QStringLiteral("trsfmoney"), trsfmoney},
                 {QStringLiteral("trsfmemo"), trsfmemo},
                 {QStringLiteral("userHash"), userHash}});
}

QString SSO::hvUserPay(const QString &func, const QString &userHash)
{
    return call(QStringLiteral("HvUserPay"),
                {{QStringLiteral("func"), func}, {QStringLiteral("userHash"), userHash}});
}

// Unlike in userLogin, userPwd goes out as given rather than through GbkMd5::hex, so the caller
// supplies whatever form the service expects.
QString SSO::userReg(const QString &userCode, const QString &userPwd, const QString &detailInfo,
                     const QString &src, const QString &mcode, const QString &authCode,
                     const QString &regType)
{
    return call(QStringLiteral("UserReg"),
                {{QStringLiteral("userCode"), userCode},
                 {QStringLiteral("userPwd"), userPwd},
                 {QStringLiteral("detailInfo"), detailInfo},
                 {QStringLiteral("src"), src},
                 {QStringLiteral("mcode"), mcode},
                 {QStringLiteral("authCode"), authCode},
                 {QStringLiteral("regType"), regType}});
}

QString SSO::editUserInfo(const QString &detailInfo, const QString &userHash)
{
    return call(QStringLiteral("EditUserInfo"),
                {{QStringLiteral("detailInfo"), detailInfo},
                 {QStringLiteral("userHash"), userHash}});
}

QString SSO::getHVUserInfo(const QString &userHash)
{
    return call(QStringLiteral("GetHvUserInfo"), {{QStringLiteral("userHash"), userHash}});
}

// The operation is "GetHvUserBalance", with "Balance" spelt out, although the reply class is named
// RespGetHvUserBlance.
QString SSO::getHVUserBalance(const QString &userHash)
{
    return call(QStringLiteral("GetHvUserBalance"), {{QStringLiteral("userHash"), userHash}});
}

// Both passwords are digested separately with GbkMd5::hex. The remote operation is "ChgUserPwd",
// not the method's own name.
QString SSO::changePass(const QString &oldPassword, const QString &newPassword,
                        const QString &userHash)
{
    return call(QStringLiteral("ChgUserPwd"),
                {{QStringLiteral("oldPwd"), GbkMd5::hex(oldPassword)},
                 {QStringLiteral("newPwd"), GbkMd5::hex(newPassword)},
                 {QStringLiteral("userHash"), userHash}});
}

// Sends no userHash, only src and authCode; RespGetSysParam keeps ten named parameters from the
// reply.
QString SSO::getSysParam(const QString &src, const QString &authCode)
{
    return call(QStringLiteral("GetSysParam"),
                {{QStringLiteral("src"), src}, {QStringLiteral("authCode"), authCode}});
}

} // namespace sso
