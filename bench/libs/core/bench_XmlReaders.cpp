// What reading the data-configuration and the version document costs (the text the fetch
// gives, then ConfigDocument: the check and the DOM parser, then the readers of their items),
// on documents a host may send.
//   ./bench/bench_core_XmlReaders [part of a row's name]
// Inputs that come in any size run at the document cap (DownloadLimits) and at a quarter of it.

#include "BenchRows.h"

#include <core/services/AppConfigParser.h>
#include <core/services/DataConfig_p.h>
#include <core/services/DownloadLimits.h>
#include <core/services/VersionCheck.h>

#include <base/XmlBounds.h>

#include <HostileBodies.h>

namespace {

QString readConfiguration(const QByteArray &input)
{
    DataConfig config;
    if (!readDataConfig(config, QString::fromUtf8(input)))
        return QStringLiteral("refused");
    return QStringLiteral("read: %1 text, %2 page advertisements, %3 prefixes, %4 clients")
        .arg(config.textAds.size())
        .arg(config.pageAds.size())
        .arg(config.corpPrefixes.size())
        .arg(config.clientConfigs.size());
}

QString readVersions(const QByteArray &input)
{
    AppConfigParser parser;
    if (!parser.readConfig(QString::fromUtf8(input)))
        return QStringLiteral("refused");
    return VersionCheck::compare(QStringLiteral("7.8.6"), parser.maxVersion())
               ? QStringLiteral("read, an update")
               : QStringLiteral("read, no update");
}

// A configuration document whose banner advertisement is text.
QByteArray banner(const QByteArray &text)
{
    return "<?xml version=\"1.0\"?><Halvane><banner_ad>" + text + "</banner_ad></Halvane>";
}

// Elements of XmlBounds::MaxAttributes attributes up to the limit of nodes, their values
// long enough to fill size: the most the DOM keeps of a document.
QByteArray widestDocument(qint64 size)
{
    const int elements = XmlBounds::MaxNodes / (XmlBounds::MaxAttributes + 1) - 1;
    const int valueLength = int(size / (elements * XmlBounds::MaxAttributes)) - 8;
    QByteArray element("<w");
    for (int i = 0; i < XmlBounds::MaxAttributes; ++i)
        element += " a" + QByteArray::number(i) + "=\"" + QByteArray(valueLength, 'v') + "\"";
    element += "/>";
    return banner("v").replace("</Halvane>", element.repeated(elements) + "</Halvane>");
}

QVector<BenchRow> rows()
{
    using namespace HostileBodies;
    QVector<BenchRow> rows{
        {QStringLiteral("configuration, lists of 10,000 entries"),
         [] { return xml(LongestLists, Document); }, readConfiguration},
        {QStringLiteral("configuration, as many nodes as admitted"),
         [] { return xml(AtTheLimits, Document); }, readConfiguration},
        {QStringLiteral("configuration, declared x-gbk"), [] { return xml(XGbkEncoding, Document); },
         readConfiguration},
        {QStringLiteral("version, declaration of 64,000 words \"encoding\""),
         [] { return xml(EncodingWords, Document, "v", 64000 * 9); }, readVersions},
    };
    const qint64 cap = DownloadLimits::DefaultDocumentCap;
    for (const qint64 size : {cap / 4, cap}) {
        const QString at = size == cap ? QStringLiteral("at the cap") : QStringLiteral("at a quarter");
        rows << BenchRow{QStringLiteral("configuration, banner of text, %1").arg(at),
                         [size] { return banner(QByteArray(int(size), 'A')); }, readConfiguration}
             << BenchRow{QStringLiteral("configuration, declaration of words \"encoding\", %1").arg(at),
                         [size] { return xml(EncodingWords, Document, "v", size); }, readConfiguration}
             << BenchRow{QStringLiteral("configuration, empty elements, %1").arg(at),
                         [size] { return xml(ManyElements, Document, "v", size); }, readConfiguration}
             << BenchRow{QStringLiteral("configuration, one element of attributes, %1").arg(at),
                         [size] { return xml(WideElement, Document, "v", size); }, readConfiguration}
             << BenchRow{QStringLiteral("configuration, attributes to the limit of nodes, %1").arg(at),
                         [size] { return widestDocument(size); }, readConfiguration}
             << BenchRow{QStringLiteral("version, versions behind zeros, %1").arg(at),
                         [size] { return xml(PaddedVersions, Document, "v", size); }, readVersions};
    }
    return rows;
}

// The version comparison writes its groups as debug lines.
void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quiet);
    return BenchRows::run(argc, argv, rows());
}
