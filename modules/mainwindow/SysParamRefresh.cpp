/*
 * Fetches each service's system parameters and stores them as one server-parameter group of the
 * local database. All three public functions take the same path. fetch() signs the request with
 * the app version text and an auth code. store() then parses the reply with that service's
 * response type and replaces the group only on code 1. An empty reply, from a thrown switch or a
 * failed call, ends the refresh before any parsing.
 */
#include "SysParamRefresh_p.h"

#include "AbortSwitch_p.h"

#include <base/DebugLine.h>
#include <base/GbkMd5.h>
#include <database/KOVDataBase.h>
#include <sso-client/RespGetSysParam.h>
#include <sso-client/SsoLink.h>
#include <vorn-client/RespGetHv2SysParam.h>
#include <vorn-client/RespGetHvSysParam.h>
#include <vorn-client/VornLink.h>
#include <vorn-client/VornLink2.h>

#include <QMap>
#include <QStringList>

namespace {

QString versionText()
{
    return QStringLiteral("hv-") + KOVDataBase::getAppVersion();
}

// The GbkMd5 hex digest of the version text followed by the auth code, for example of "hv-" +
// version + code.
QString signature(const QString &authCode)
{
    return GbkMd5::hex(versionText() + authCode);
}

// Calls the facade's getSysParam, aborted by the switch; "" when the switch was thrown.
template<typename Facade>
QString fetch(Facade &facade, const QString &authCode, AbortSwitch *abortSwitch)
{
    // arm() fails once the switch has been thrown, so a refresh aborted before its call sends
    // nothing. Otherwise the switch's abort() now reaches this facade's pending call.
    if (abortSwitch && !abortSwitch->arm([&facade] { facade.abort(); }))
        return QString();
    const QString reply = facade.getSysParam(versionText(), signature(authCode));
    if (abortSwitch)
        abortSwitch->disarm();
    return reply;
}

// Writes the group as key=value pairs joined by commas, in key order: a map {b:2, a:1} gives
// "a=1,b=2".
QString described(const QMap<QString, QString> &map)
{
    QStringList pairs;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        pairs.append(it.key() + QLatin1Char('=') + it.value());
    return pairs.join(QLatin1Char(','));
}

template<typename Reply>
bool store(const QString &group, const QString &reply, const QString &tag)
{
    const Reply parsed(reply);
    // The return code is logged whatever it is, tagged with the call's name, before it is tested.
    DebugLine::write(tag + QLatin1Char(' ') + QString::number(parsed.getRtnCode()));
    if (parsed.getRtnCode() != 1)
        return false;
    // Stored whole or not at all: a group not stored stays as it was, the refresh failed.
    if (KOVDataBase::updateSrvParam(group, parsed.getRs()))
        return true;
    DebugLine::write(tag + QStringLiteral(": not stored"));
    return false;
}

} // namespace

bool updateVorn2SysParam(AbortSwitch *abortSwitch)
{
    vorn::VornLink2 link(KOVDataBase::getVornHost(), QStringLiteral("86"));
    const QString reply = fetch(link, KOVDataBase::getAuthCodeSyspara(), abortSwitch);
    // Only the vorn2 refresh logs the raw reply, and once stored, it also reads the group back and
    // logs it.
    DebugLine::write(QStringLiteral("json2 \"%1\"").arg(reply));
    if (reply.isEmpty())
        return false;
    if (!store<vorn::RespGetHv2SysParam>(QStringLiteral("vorn2"), reply,
                                         QStringLiteral("VornLink2.getSysParam")))
        return false;
    DebugLine::write(described(KOVDataBase::getSrvParam(QStringLiteral("vorn2"))));
    return true;
}

bool updateSsoSysParam(AbortSwitch *abortSwitch)
{
    sso::SsoLink link;
    // The sso group is signed with the seg auth code; both workbench groups use the syspara auth
    // code.
    const QString reply = fetch(link, KOVDataBase::getAuthCodeSeg(), abortSwitch);
    return !reply.isEmpty()
           && store<sso::RespGetSysParam>(QStringLiteral("sso"), reply,
                                          QStringLiteral("SsoLink.getSysParam"));
}

bool updateVornSysParam(AbortSwitch *abortSwitch)
{
    vorn::VornLink link(KOVDataBase::getVornHost(), QStringLiteral("80"));
    const QString reply = fetch(link, KOVDataBase::getAuthCodeSyspara(), abortSwitch);
    return !reply.isEmpty()
           && store<vorn::RespGetHvSysParam>(QStringLiteral("vorn"), reply,
                                             QStringLiteral("VornLink.getSysParam"));
}
