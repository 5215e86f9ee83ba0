#include "SignedLink.h"

#include "RespEncrypt.h"
#include "RespGetServerTime.h"
#include "SsoLink.h"

#include <base/GbkMd5.h>
#include <database/KOVDataBase.h>

#include <QPointer>
#include <QUrl>

namespace sso {

QString SignedLink::build(SsoLink &link, Base base, const QString &userHash,
                          const QString &pageKey)
{
    // The caller's link may go with its owner (a page deleted at close) while a call waits:
    // the calls go through a link of this function's own, which the caller's abort and
    // destruction end, and nothing more is called once the caller's link is gone or aborted.
    QPointer<SsoLink> caller(&link);
    SsoLink own;
    bool aborted = false;
    QObject::connect(&link, &SsoLink::canceled, &own, [&own, &aborted] {
        aborted = true;
        own.abort();
    });
    QObject::connect(&link, &QObject::destroyed, &own, &SsoLink::abort);
    const QString encrypted = own.encrypt(userHash);
    if (!caller || aborted)
        return QString();
    const QString served = own.getServerTime();
    if (!caller || aborted)
        return QString();

    // The encrypted hash is Base64-like text: "+", "/" and "=" must reach the page as sent.
    const QString user = QString::fromLatin1(
            QUrl::toPercentEncoding(RespEncrypt(encrypted).getEncryptData()));
    const QString time = RespGetServerTime(served).getServerTime().left(16);
    // replace() rather than arg(): arg() warns with the template, a secret, when it has no "%1".
    const QString signature =
            GbkMd5::hex(KOVDataBase::getAuthCodeUrl().replace(QLatin1String("%1"), time));
    const QString address = base == PayPage ? KOVDataBase::getSSOPayUrl()
                                            : KOVDataBase::getSSOAccountUrl();
    return address + QLatin1String("?s=hv&r=") + signature + QLatin1String("&u=") + user
            + QLatin1String("&p=") + pageKey;
}

} // namespace sso
