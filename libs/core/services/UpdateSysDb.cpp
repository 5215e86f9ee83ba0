#include "UpdateSysDb.h"

#include "ConfigDocument_p.h"
#include "DataConfig_p.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>
#include <database/TempFolder.h>

#include <QRegularExpression>
#include <QUrl>

namespace {

// The document comes from the network: values that become hosts, ports or links must have
// their form before they reach the configuration.

bool isHostName(const QString &text)
{
    static const QRegularExpression label(QStringLiteral(
        "\\A[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
        "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\z"));
    return text.size() <= 253 && label.match(text).hasMatch();
}

bool isPort(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,5}\\z"));
    return digits.match(text).hasMatch() && text.toInt() >= 1 && text.toInt() <= 65535;
}

bool isWebLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && isHostName(url.host());
}

QMap<QString, QString> withLinkKeys(const QMap<QString, QString> &map)
{
    QMap<QString, QString> kept;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (isWebLink(it.key()))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

QMap<QString, QString> withLinkValues(const QMap<QString, QString> &map)
{
    QMap<QString, QString> kept;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (isWebLink(it.value()))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

// A client without a usable host and port cannot be reached and is left out; a malformed
// notice link is dropped from its entry. The client id names the provider's upload work
// folder, so an id that is not one plain folder name is left out too.
QMap<QString, QStringList> reachableClients(const QMap<QString, QStringList> &clients)
{
    QMap<QString, QStringList> kept;
    for (auto it = clients.cbegin(); it != clients.cend(); ++it) {
        QStringList client = it.value();
        if (!TempFolder::isPlainName(it.key()) || !isHostName(client.value(2))
            || !isPort(client.value(3)))
            continue;
        if (!isWebLink(client.value(1)))
            client[1].clear();
        kept.insert(it.key(), client);
    }
    return kept;
}

// Each store tells whether what it was given was stored; nothing to store is no failure.
bool storeText(const QString &value, bool (*store)(const QString &))
{
    return value.isEmpty() || store(value);
}

bool storeLink(const QString &value, bool (*store)(const QString &))
{
    return !isWebLink(value) || store(value);
}

template<typename Map>
bool storeMap(const Map &map, bool (*store)(const Map &))
{
    return map.isEmpty() || store(map);
}

} // namespace

UpdateSysDb::UpdateSysDb()
    : m_url(KOVDataBase::getDataConfigUrl())
    , m_config(std::make_unique<DataConfig>())
{
}

UpdateSysDb::~UpdateSysDb()
{
    DebugLine::write(QStringLiteral("UpdateSysDb Destroyed."));
}

bool UpdateSysDb::updateDataBase()
{
    if (!getServerConfig())
        return false;
    DebugLine::write(QStringLiteral("data xml fetched"));

    const DataConfig &config = *m_config;
    // The first store that fails ends the refresh: another program holding sys.db fails every
    // store after it too, each after its own wait, while the start waits for them all. What is
    // stored stays; the next start stores the rest.
    bool stored = storeText(config.bannerAd, &KOVDataBase::updateBannerAd);
    stored = stored && storeMap(withLinkValues(config.pageAds), &KOVDataBase::updatePageAd);
    stored = stored && storeMap(withLinkKeys(config.textAds), &KOVDataBase::updateTextAd);
    stored = stored && storeMap(config.corpPrefixes, &KOVDataBase::updateCorpPrefix);
    const QMap<QString, QStringList> clients = reachableClients(config.clientConfigs);
    if (!clients.isEmpty() && isHostName(config.defaultHost) && isPort(config.defaultPort))
        stored = stored && KOVDataBase::updateClientConfig(clients, config.defaultHost, config.defaultPort);
    if (!config.websiteTitle.isEmpty() && isWebLink(config.websiteUrl)) {
        stored = stored && KOVDataBase::updateWebsiteUrl(config.websiteUrl);
        stored = stored && KOVDataBase::updateWebsiteTitle(config.websiteTitle);
    }
    stored = stored && storeLink(config.helpmeUrl, &KOVDataBase::updateHelpmeUrl);
    stored = stored && storeText(config.bannerTopAd, &KOVDataBase::updateBannerTopAd);
    stored = stored && storeText(config.bannerBottomAd, &KOVDataBase::updateBannerBottomAd);
    stored = stored && storeLink(config.riddleUrl, &KOVDataBase::updateRiddleUrl);
    stored = stored && storeLink(config.ssoAccountUrl, &KOVDataBase::updateSSOAccountUrl);
    stored = stored && storeLink(config.ssoRegUrl, &KOVDataBase::updateSSORegUrl);
    stored = stored && storeLink(config.ssoPayUrl, &KOVDataBase::updateSSOPayUrl);
    if (!stored)
        DebugLine::write(QStringLiteral("data xml not stored whole"));
    return stored;
}

bool UpdateSysDb::getServerConfig()
{
    return readDataConfig(*m_config, downloadFile(m_url));
}

QString UpdateSysDb::downloadFile(const QString &url)
{
    return ConfigDocument::download(url);
}
