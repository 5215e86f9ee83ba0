/*
 * Builds a registration request for the account service and reports its reply. send() computes the
 * client id once and passes it both as the request source and into the authentication code. It
 * adds the application hash from the database settings and the fixed mode "normal". showOutcome()
 * treats only return code 1 as success.
 */
#include "UserRegistration.h"

#include <base/GbkMd5.h>
#include <database/KOVDataBase.h>
#include <shared/common/ServerMessage.h>
#include <sso-client/RespUserReg.h>
#include <sso-client/SsoLink.h>

#include <QMessageBox>

QString UserRegistration::send(const QString &userCode, const QString &password,
                              const Details &details)
{
    const QString src = clientId();
    const QString code = authCode(userCode, src);
    const QString appHash = KOVDataBase::getAppHash();

    sso::SsoLink link;
    return link.userReg(userCode, password, details.name, details.company, details.qq,
                        details.wangWang, details.email, details.phone, details.city, src,
                        appHash, code, QStringLiteral("normal"));
}

bool UserRegistration::showOutcome(const QString &reply)
{
    if (reply.isEmpty()) {
        ServerMessage::critical(nullptr, QStringLiteral("Halvane"), QStringLiteral("网络连接失败！"));
        return false;
    }
    const sso::RespUserReg response(reply);
    // Return code 1 is the only accepted outcome; any other code shows the memo as an error.
    if (response.getRtnCode() == 1) {
        ServerMessage::information(nullptr, QStringLiteral("Halvane"), response.getRtnMemo());
        return true;
    }
    ServerMessage::critical(nullptr, QStringLiteral("Halvane"), response.getRtnMemo());
    return false;
}

QString UserRegistration::authCode(const QString &userCode, const QString &clientId)
{
    // The three parts are joined with no separator before hashing, so a changed segment setting
    // changes every code.
    return GbkMd5::hex(userCode + KOVDataBase::getAuthCodeSeg() + clientId);
}

QString UserRegistration::clientId()
{
    return QStringLiteral("hv-") + KOVDataBase::getAppVersion();
}
