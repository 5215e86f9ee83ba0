#include "SignedLink.h"

#include "RespEncrypt.h"
#include "RespGetServerTime.h"
#include "SsoLink.h"

#include <base/GbkMd5.h>
#include <database/KOVDataBase.h>

#include <QUrl>

namespace sso {

QString SignedLink::build(SsoLink &link, Base base, const QString &userHash,
                          const QString &pageKey)
{
    // The encrypted hash is Base64-like text: "+", "/" and "=" must reach the page as sent.
    const QString user = QString::fromLatin1(
            QUrl::toPercentEncoding(RespEncrypt(link.encrypt(userHash)).getEncryptData()));
    const QString time = RespGetServerTime(link.getServerTime()).getServerTime().left(16);
    // replace() rather than arg(): arg() warns with the template, a secret, when it has no "%1".
    const QString signature =
            GbkMd5::hex(KOVDataBase::getAuthCodeUrl().replace(QLatin1String("%1"), time));
    const QString address = base == PayPage ? KOVDataBase::getSSOPayUrl()
                                            : KOVDataBase::getSSOAccountUrl();
    return address + QLatin1String("?s=hv&r=") + signature + QLatin1String("&u=") + user
            + QLatin1String("&p=") + pageKey;
}

} // namespace sso
