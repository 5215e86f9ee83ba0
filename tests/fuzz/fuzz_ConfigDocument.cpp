// The data-configuration and the version document, as the service host sends them: the first
// byte even picks the data-configuration reader, odd the version reader; the rest is the body.

#include "FuzzSupport.h"

#include <core/AppConfigParser.h>
#include <core/DataConfig_p.h>

#include <initializer_list>

namespace {

// Nothing read expands: without a DTD no value is longer than the document it came in.
void checkLength(const QString &value, int limit)
{
    FUZZ_CHECK(value.size() <= limit);
}

template<typename Map>
void checkMap(const Map &map, int limit)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        checkLength(it.key(), limit);
        for (const QString &value : QStringList(it.value()))
            checkLength(value, limit);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data + 1, size - 1));
    const int limit = text.size();

    if (data[0] % 2 == 0) {
        DataConfig config;
        if (!readDataConfig(config, text))
            return 0;
        for (const QString &value :
             {config.defaultHost, config.defaultPort, config.bannerAd, config.websiteUrl,
              config.websiteTitle, config.helpmeUrl, config.ssoRegUrl, config.ssoPayUrl,
              config.ssoAccountUrl, config.riddleUrl, config.bannerTopAd, config.bannerBottomAd})
            checkLength(value, limit);
        checkMap(config.textAds, limit);
        checkMap(config.pageAds, limit);
        checkMap(config.corpPrefixes, limit);
        checkMap(config.clientConfigs, limit);
    } else {
        AppConfigParser parser;
        if (!parser.readConfig(text)) {
            FUZZ_CHECK(parser.minVersion().isEmpty() && parser.maxVersion().isEmpty());
            return 0;
        }
        checkLength(parser.minVersion(), limit);
        checkLength(parser.maxVersion(), limit);
    }
    return 0;
}
