/*
 * Turns a parsed data-configuration document into a DataConfig. readDataConfig checks the frame
 * through ConfigDocument::parse, then walks the root's direct children once, in document order.
 * Single items are looked up in a table of member pointers and overwrite their field. The four
 * list sections each go through readSection, whose callback inserts one map entry per child node.
 * Unknown tags and non-element nodes at the root are skipped, so an unknown item never fails the
 * read.
 */
#include "DataConfig_p.h"

#include "ConfigDocument_p.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>

namespace {

// Every child node of a list section adds one entry, whatever its name; a node that is not
// an element (a comment, say) adds an empty key with an empty value.
template<typename Entry>
void readSection(const QDomElement &section, Entry addEntry)
{
    for (QDomNode node = section.firstChild(); !node.isNull(); node = node.nextSibling())
        addEntry(node.toElement());
}

void readTextAds(DataConfig &config, const QDomElement &section)
{
    readSection(section, [&config](const QDomElement &ad) {
        // Keyed by link, so two ads with one link keep only the later text; a child without a link
        // attribute goes under the empty key.
        config.textAds.insert(ad.attribute(QStringLiteral("link")), ad.text());
    });
}

void readPageAds(DataConfig &config, const QDomElement &section)
{
    readSection(section, [&config](const QDomElement &ad) {
        // The reverse of text ads: the element's text is the key and its link the value.
        config.pageAds.insert(ad.text(), ad.attribute(QStringLiteral("link")));
    });
}

void readCorpPrefix(DataConfig &config, const QDomElement &section)
{
    readSection(section, [&config](const QDomElement &prefix) {
        config.corpPrefixes.insert(prefix.attribute(QStringLiteral("corp")), prefix.text());
    });
}

void readClientConfig(DataConfig &config, const QDomElement &section)
{
    config.defaultHost = section.attribute(QStringLiteral("default_host"));
    config.defaultPort = section.attribute(QStringLiteral("default_port"));
    readSection(section, [&config](const QDomElement &client) {
        // The list keeps the order name, notice_url, host, port; a missing attribute gives an
        // empty string in its place, never a shorter list.
        config.clientConfigs.insert(client.text(),
                                    {client.attribute(QStringLiteral("name")),
                                     client.attribute(QStringLiteral("notice_url")),
                                     client.attribute(QStringLiteral("host")),
                                     client.attribute(QStringLiteral("port"))});
    });
}

void readDataElements(DataConfig &config, const QDomElement &root)
{
    // Maps each single-text tag to the member it fills, so one lookup stands in for a chain of
    // comparisons; a tag that appears twice ends with the later text.
    const QHash<QString, QString DataConfig::*> texts{
        {QStringLiteral("banner_ad"), &DataConfig::bannerAd},
        {QStringLiteral("banner_topad"), &DataConfig::bannerTopAd},
        {QStringLiteral("banner_bottomad"), &DataConfig::bannerBottomAd},
        {QStringLiteral("helpme_url"), &DataConfig::helpmeUrl},
        {QStringLiteral("sso_reg_url"), &DataConfig::ssoRegUrl},
        {QStringLiteral("sso_pay_url"), &DataConfig::ssoPayUrl},
        {QStringLiteral("sso_account_url"), &DataConfig::ssoAccountUrl},
        {QStringLiteral("riddle_url"), &DataConfig::riddleUrl},
    };

    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull())
            continue;
        const QString tag = element.tagName();
        if (texts.contains(tag)) {
            config.*texts.value(tag) = element.text();
        } else if (tag == QLatin1String("website")) {
            config.websiteTitle = element.text();
            config.websiteUrl = element.attribute(QStringLiteral("website_url"));
        } else if (tag == QLatin1String("text_ads")) {
            readTextAds(config, element);
        } else if (tag == QLatin1String("page_ads")) {
            readPageAds(config, element);
        } else if (tag == QLatin1String("corp_prefix")) {
            readCorpPrefix(config, element);
        } else if (tag == QLatin1String("client_config")) {
            readClientConfig(config, element);
        }
    }
}

} // namespace

bool readDataConfig(DataConfig &config, const QString &text)
{
    QDomDocument document;
    if (!ConfigDocument::parse(text, document))
        return false;
    readDataElements(config, document.documentElement());
    // True once the frame passes, even when no known item was found and config is left as it was.
    return true;
}
