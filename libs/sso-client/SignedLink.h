#pragma once

#include "ssolink_global.h"

#include <QString>

namespace sso {

class SsoLink;

// The signed address of an account-service page for the signed-on user:
// base + "?s=hv&r=" + r + "&u=" + u + "&p=" + page key, where u is the service's encryption
// of the user hash (percent-encoded) and r the MD5 of the "authcode_url" setting with its
// "%1" filled by the first 16 characters of the service's time.
class SSOLINK_EXPORT SignedLink
{
public:
    // The setting that gives the base address.
    enum Base {
        AccountPage, // "sso_account_url"
        PayPage,     // "sso_pay_url"
    };

    // Blocking: asks the service for the encryption of userHash and then for its time, in the
    // calling thread. Reply codes are not read: a failed call leaves its part empty, and the
    // address is built all the same. When link is aborted or destroyed while a call waits (its
    // owner went), the call ends, no further call is made and the result is "".
    static QString build(SsoLink &link, Base base, const QString &userHash, const QString &pageKey);
};

} // namespace sso
