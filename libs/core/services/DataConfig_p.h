#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The items of the data-configuration document, as read; empty where the document has none.
struct DataConfig
{
    QMap<QString, QString> textAds;             // link -> advertisement text
    QMap<QString, QString> pageAds;             // page id -> link
    QMap<QString, QStringList> clientConfigs;   // id -> [name, notice_url, host, port]
    QMap<QString, QString> corpPrefixes;        // carrier -> its prefixes
    QString defaultHost;
    QString defaultPort;
    QString bannerAd;
    QString websiteUrl;
    QString websiteTitle;
    QString helpmeUrl;
    QString ssoRegUrl;
    QString ssoPayUrl;
    QString ssoAccountUrl;
    QString riddleUrl;
    QString bannerTopAd;
    QString bannerBottomAd;
};

// Reads the document text into config: a later single item replaces an earlier one, and list
// entries are added to those already there (same key: the later value). False when the text
// is not well-formed XML with the root "Halvane".
bool readDataConfig(DataConfig &config, const QString &text);
